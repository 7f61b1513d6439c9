# shellcheck shell=bash disable=SC2034 # what it sets is for the stages that source it
# Sourced by every stage of .ci/, and sourcing it only defines: each stage calls begin_stage
# first, which moves to the top folder of the clone and sets what the stages share (the job
# limit, the release's version, a scratch folder, the documents' commands). Stages run from the
# top folder of the clone.

# CI's ordinary user, which builds and tests the Debian packages as a packager does.
ci_user=varnelo-ci

# Stops the stage with a message on standard error.
fail() {
    echo "$*" >&2
    exit 1
}

# Moves to the top folder and sets what every stage shares. The environment the stage was
# started with is kept as the reader's, against which `shown` holds what CI adds.
begin_stage() {
    cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    reader_environment=$scratch/reader-environment
    environment_of >"$reader_environment"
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
    # The commands the documents show, as their reader finds them.
    shown_commands=$scratch/commands
    .ci/commands.py list >"$shown_commands"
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

# The exported variables, one NAME=VALUE a line, but those a shell sets itself and the functions
# it exports to the shells it starts.
environment_of() {
    env -0 | tr '\n\0' ' \n' | grep -v -E '^(PWD|OLDPWD|SHLVL|_|BASH_FUNC_[^=]*)=' | sort
}

# Stops where the environment holds a variable that the reader's lacks, or holds otherwise,
# which .ci/environment does not list with its reason.
check_environment() {
    local text=$1 name
    [[ -f ${reader_environment:-} ]] || fail "begin_stage must come before CI runs: $text"
    while IFS= read -r name; do
        grep -q "^$name	" .ci/environment ||
            fail "CI runs '$text' with $name, which .ci/environment does not list"
    done < <(comm -13 "$reader_environment" <(environment_of) | sed 's/=.*//' | sort -u)
}

# Runs a command as a document shows it, by bash, in the top folder or the folder after -C,
# with only the placeholders the README states filled in: VERSION by the release's version, the
# others by the PLACEHOLDER=VALUE words after the text. With --print it writes the command as
# bash would run it, for a testbed to run. It refuses a text that no document shows, so that CI
# cannot run a spelling of its own, and an environment that .ci/environment does not explain.
shown() {
    local folder=. print=no text filled assignment name
    while [[ $1 == -C || $1 == --print ]]; do
        if [[ $1 == -C ]]; then
            folder=$2
            shift 2
        else
            print=yes
            shift
        fi
    done
    text=$1
    shift
    grep -qxF -- "$text" "$shown_commands" || fail "no document shows the command: $text"
    filled=${text//VERSION/$version}
    for assignment in "$@"; do
        name=${assignment%%=*}
        case $name in
        ARCH | RELEASE | NAME | X.Y.Z) ;;
        *) fail "$name is not a placeholder that the README states, in: $text" ;;
        esac
        [[ $text == *"$name"* ]] || fail "no placeholder $name in: $text"
        # A placeholder stands for one word: anything else would be run as more of the command.
        [[ ${assignment#*=} =~ ^[A-Za-z0-9._+~-]+$ ]] ||
            fail "$name='${assignment#*=}' is not one plain word, in: $text"
        filled=${filled//"$name"/"${assignment#*=}"}
    done
    check_environment "$text"
    if [[ $print == yes ]]; then
        printf 'bash -c %q\n' "$filled"
    else
        (cd "$folder" && bash -c "$filled")
    fi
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

