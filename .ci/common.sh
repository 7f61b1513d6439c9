# Sourced by every stage of .ci/: the job limit, the release's version, a way to fail, and the
# checks that more than one stage makes. Stages run from the top folder of the clone.
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# One limit for every parallel step: builds, test runs, clang-tidy, debhelper and rpmbuild.
jobs=${VARNELO_JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs DEB_BUILD_OPTIONS=parallel=$jobs
# Warnings fail the build here, and only where asked for like this.
export VARNELO_WERROR=ON
# The table of processors: `processors COLUMN [COLUMN VALUE]` prints one column of every row, or
# of the rows whose other column holds VALUE, with the columns named as in the table's header.
processors() {
    local names=(architecture triple emulator tarball static multiarch debian) at n=0 m=0
    for at in "${!names[@]}"; do
        [[ ${names[$at]} == "$1" ]] && n=$((at + 1))
        [[ ${names[$at]} == "${2:-}" ]] && m=$((at + 1))
    done
    ((n > 0)) || fail "the table of processors has no column $1"
    awk -v n="$n" -v m="$m" -v v="${3:-}" \
        '!/^#/ && NF && (m == 0 || $m == v) {print $n}' cmake/processors.txt
}
# The architectures whose Debian package can be made here: dpkg-shlibdeps needs the target's C
# library installed through multiarch, which Debian 12 offers at the host's version for these.
mapfile -t debian_packages < <(processors architecture multiarch yes)
# The newest changelog entry's "varnelo (X.Y.Z-N)": Debian's version, and the upstream one before
# its revision, which names the release.
debian_version=$(sed -n '1s/^varnelo (\([^)]*\)).*/\1/p' packaging/debian/changelog)
version=${debian_version%-*}
release=varnelo-$version

# Stops the stage with a message on standard error.
fail() {
    echo "$*" >&2
    exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

sample=$'42\n\nlast'
expected=$'Guess the number!\n1: Please input you guess.\nYou guessed: 42\n\nGuess the number!\n2: Please input you guess.\nYou guessed: \n\nGuess the number!\n3: Please input you guess.\nYou guessed: last\nGuess the number!\n4: Please input you guess.'
# Runs a varnelo binary on the sample and compares what it writes.
check_program() {
    local actual
    actual=$(printf '%s' "$sample" | "$@")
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

# A Debian package: lintian clean, exactly its four files, unpacked into the folder `root`.
check_debian_package() {
    local deb=$1 root=$2 files
    # A first upload closes an ITP bug, which a sponsor files; none exists yet.
    lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb"
    files=$(dpkg-deb --contents "$deb" | grep -v '^d' | awk '{print $6}' | sort)
    [[ "$files" == $'./usr/bin/varnelo\n./usr/share/doc/varnelo/changelog.Debian.gz\n./usr/share/doc/varnelo/copyright\n./usr/share/man/man1/varnelo.1.gz' ]] ||
        fail "$deb holds:"$'\n'"$files"
    dpkg-deb -x "$deb" "$root"
}
