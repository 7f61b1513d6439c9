# shellcheck shell=bash disable=SC2034 # what it sets is for the stages that source it
# Sourced by every stage of .ci/, and sourcing it only defines: each stage calls begin_stage
# first, which moves to the top folder of the clone and sets what the stages share (the job
# limit, the release's version, a scratch folder). Stages run from the top folder of the clone.

# CI's ordinary user, which builds and tests the Debian packages as a packager does.
ci_user=varnelo-ci

# Stops the stage with a message on standard error.
fail() {
    echo "$*" >&2
    exit 1
}

# Moves to the top folder and sets what every stage shares.
begin_stage() {
    cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    # One limit for every parallel step: builds, test runs, debhelper and rpmbuild.
    jobs=${VARNELO_JOBS:-$(nproc)}
    export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs DEB_BUILD_OPTIONS=parallel=$jobs
    # Warnings fail the build here, and only where asked for like this.
    export VARNELO_WERROR=ON
    # The newest changelog entry's "varnelo (X.Y.Z-N)": Debian's version, and the upstream one
    # before its revision, which names the release.
    debian_version=$(sed -n '1s/^varnelo (\([^)]*\)).*/\1/p' packaging/debian/changelog)
    version=${debian_version%-*}
    release=varnelo-$version
    mkdir -p build
}

# The table of processors, as its one reader prints it: `processors "COLUMN..." [COLUMN VALUE]`
# prints those columns of every row, or of the rows whose other column holds VALUE. Assign what
# it prints before reading it, so that a fault of the table stops the stage.
processors() {
    local where=()
    (($# == 3)) && where=("-DWHERE=$2" "-DIS=$3")
    cmake -DCOLUMNS="${1// /;}" "${where[@]}" -P cmake/processors.cmake
}

# Runs the blocks of `kind` (sh or testbed) that `document` shows, in order, in the current
# folder, as .ci/blocks.py writes them out: each fails naming its document and line. Callers
# test its status, which turns errexit off within it, so a refused document returns by hand.
run_blocks() {
    local script
    script=$(.ci/blocks.py script "$1" "$2") || return
    bash -c "$script"
}

sample=$'42\n\nlast'
expected=$'Guess the number!\n1: Please input you guess.\nYou guessed: 42\n\nGuess the number!\n2: Please input you guess.\nYou guessed: \n\nGuess the number!\n3: Please input you guess.\nYou guessed: last\nGuess the number!\n4: Please input you guess.'
# Runs a varnelo binary on the sample and compares what it writes; with --last, only the end of
# what the command writes, as a command that builds the program first writes more before it.
check_program() {
    local actual last=no
    [[ $1 == --last ]] && { last=yes; shift; }
    actual=$(printf '%s' "$sample" | "$@")
    [[ $last == yes ]] && actual=${actual: -${#expected}}
    [[ "$actual" == "$expected" ]] || fail "$* wrote something else:"$'\n'"$actual"
}

# The terminal tests skip where no pseudo-terminal can be had; CI's runs have one, so the log of
# a ctest run there must show both of them passed and neither skipped.
check_terminal_tests_ran() {
    local log=$1 passed
    ! grep -E 'OnTerminal[.].*[(]Skipped[)]' "$log" || fail "$log: the terminal tests were skipped"
    passed=$(grep -c -E 'OnTerminal[.].* Passed ' "$log" || true)
    ((passed >= 2)) || fail "$log: the terminal tests did not both pass"
}

