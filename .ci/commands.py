#!/usr/bin/env python3
"""The commands the documents show a reader to type, found by one rule, and held against CI.

A command is a line of a code block (indented, or fenced by ```), with the lines that a trailing
backslash continues, or an inline code span (which may wrap onto the next line), in one of
DOCUMENTS, whose program is one a reader runs: one of PROGRAMS, or a path to a program of the
project's (build/.../varnelo, ./build/..., packaging/debian-chroot, varnelo-VERSION-.../varnelo).
Its program is its first word after a "$ " prompt, after `env`, after NAME=VALUE words and after
`cd FOLDER &&`. In a code block, the lines after a "$ " line are its output. The words in
capitals are the placeholders the README states.

CI gives a command by `shown 'TEXT' [PLACEHOLDER=VALUE...]` in a script of .ci/, with the text
as one quoted word on the line of the call, or lists it in .ci/not-run with the reason.

    python3 .ci/commands.py list         every command, one a line
    python3 .ci/commands.py check [RAN]  the rules below; with RAN, the log of what `shown` ran
                                         (a whole CI run), each command ran or is listed

The rules: every text that CI gives is a command a document shows; every command a document
shows is given by CI or listed in .ci/not-run, with a reason, and no other is listed; a CMake
option (-DNAME=VALUE) is shown inside its command, never alone in the prose, and before -P,
where CMake reads it; and, given RAN, every command shown ran or is listed as not run. The
check first runs the reader over its own cases, one for each form a command may take.
"""

import re
import shlex
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
DOCUMENTS = ["README.md", "CONTRIBUTING.md", "PACKAGING.md", "ARCHITECTURE.md", "BENCHMARKS.md"]
PROGRAMS = {"apt", "apt-get", "bash", "cat", "cmake", "cp", "ctest", "dch", "dpkg", "dpkg-deb",
            "gdb", "git", "lintian", "make", "man", "ninja", "printf", "python", "python3",
            "rpmbuild", "sh", "sha256sum", "sudo", "tar", "valgrind", "xargs"}
PROJECT_PROGRAM = re.compile(
    r"(\./)?(build/\S+/(varnelo|fuzz_\w+)|varnelo-VERSION-\S+/varnelo|packaging/debian-chroot)$")
ASSIGNMENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*=")
# CMake's own options, -DNAME=VALUE, as against a compiler's -D_FORTIFY_SOURCE=2.
CMAKE_OPTION = re.compile(r"-D[A-Z][A-Z0-9_]*=")
NOT_RUN = TOP / ".ci" / "not-run"
# The scripts of .ci/ that may give commands, and the way they do.
SCRIPTS = sorted(path for path in (TOP / ".ci").iterdir()
                 if path.is_file() and path.suffix in ("", ".sh") and path.name != "not-run")


def program_of(text):
    """The program of a command's text (its prompt taken off), or None: the first word after
    `env`, NAME=VALUE words and `cd FOLDER &&`."""
    words = text.split()
    while words:
        if words[0] == "env" or ASSIGNMENT.match(words[0]):
            words = words[1:]
        elif words[0] == "cd" and len(words) > 2 and words[2] == "&&":
            words = words[3:]
        else:
            break
    if not words:
        return None
    first = words[0]
    if PROJECT_PROGRAM.match(first) and (len(words) > 1 or "debian-chroot" not in first):
        return first
    return first if first in PROGRAMS and len(words) > 1 else None


def paragraphs_and_code(lines):
    """(kind, line number, text) for every code line, backslash continuations joined, and every
    paragraph of prose, its lines joined by spaces."""
    found = []
    in_fence = False
    in_block = False
    after_blank = True
    prose = []

    def end_prose():
        if prose:
            found.append(("prose", prose[0][0], " ".join(text for _, text in prose)))
            prose.clear()

    continued = None
    for number, line in enumerate(lines, 1):
        if line.strip().startswith("```"):
            end_prose()
            in_fence = not in_fence
            continue
        code = in_fence or (line.startswith("    ") and (after_blank or in_block))
        if not line.strip():
            end_prose()
            after_blank = True
            in_block = False
            continue
        after_blank = False
        in_block = code and not in_fence
        if code:
            end_prose()
            text = line.strip()
            if continued is not None:
                text = continued[1] + " " + text
                number = continued[0]
                continued = None
            if text.endswith("\\"):
                continued = (number, text[:-1].rstrip())
                continue
            found.append(("code", number, text))
        else:
            prose.append((number, line.strip()))
    end_prose()
    return found


def commands_of(document):
    """(line number, command) for every command the document shows, in its order."""
    return commands_in((TOP / document).read_text(encoding="utf-8").splitlines())


def commands_in(lines):
    """(line number, command) for every command that the lines of a document show."""
    found = []
    output_of_prompt = False
    for kind, number, text in paragraphs_and_code(lines):
        if kind == "code":
            if text.startswith("$ "):
                output_of_prompt = True
                text = text[2:]
            elif output_of_prompt:
                continue
            if program_of(text):
                found.append((number, text))
        else:
            output_of_prompt = False
            for span in re.findall(r"`([^`]+)`", text):
                span = span[2:] if span.startswith("$ ") else span
                if program_of(span):
                    found.append((number, span))
    return found


def all_commands():
    for document in DOCUMENTS:
        for number, command in commands_of(document):
            yield document, number, command


def not_run():
    """The listed commands, each with its reason."""
    listed = {}
    for line in NOT_RUN.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            command, _, reason = line.partition("\t")
            listed[command] = reason.strip()
    return listed


def given_by_ci():
    """(script, line number, text) of every `shown` call of CI's scripts; a call whose text is
    not one quoted word on its line is given as None, to be refused."""
    found = []
    for script in SCRIPTS:
        for number, line in enumerate(script.read_text(encoding="utf-8").splitlines(), 1):
            stripped = line.strip()
            if stripped.startswith("#") or re.match(r"(export -f .*|shown\(\) \{)$", stripped):
                continue
            for call in re.finditer(r"(?<![\w-])shown(?![\w(-])", line):
                options = re.match(r"((?:\s+(?:-C\s+\S+|--print))*)\s+(['\"])", line[call.end():])
                text = None
                if options:
                    # The first word alone: what follows it may continue onto the next line.
                    lexer = shlex.shlex(line[call.end() + options.start(2):], posix=True,
                                        punctuation_chars=True)
                    lexer.whitespace_split = True
                    try:
                        text = lexer.get_token()
                    except ValueError:
                        pass
                found.append((script.name, number, text))
    return found


def faults(ran):
    found = []
    for document in DOCUMENTS:
        text = (TOP / document).read_text(encoding="utf-8")
        for number, line in enumerate(text.splitlines(), 1):
            for span in re.findall(r"`([^`]+)`", line):
                if CMAKE_OPTION.match(span):
                    found.append(f"{document}:{number}: `{span}` stands apart from its command; "
                                 "show the whole command")
    shown = {}
    for document, number, command in all_commands():
        shown.setdefault(command, f"{document}:{number}")
        words = command.split()
        if "cmake" in words and "-P" in words:
            after = words[words.index("-P"):]
            if any(CMAKE_OPTION.match(word) for word in after):
                found.append(f"{document}:{number}: {command}: CMake ignores a -D after -P")
    given = set()
    for script, number, text in given_by_ci():
        if text is None:
            found.append(f".ci/{script}:{number}: shown's text must be one quoted word on the "
                         "line of the call")
        elif text not in shown:
            found.append(f".ci/{script}:{number}: no document shows the command: {text}")
        else:
            given.add(text)
    listed = not_run()
    for command, reason in listed.items():
        if command not in shown:
            found.append(f".ci/not-run: no document shows {command}")
        elif command in given:
            found.append(f".ci/not-run: CI gives {command}, which it lists as not run")
        if not reason:
            found.append(f".ci/not-run: {command} has no reason")
    for command, place in shown.items():
        if command not in given and command not in listed:
            found.append(f"{place}: CI's scripts neither give nor list {command}")
    if ran is not None:
        done = {line.split("\t")[0]
                for line in Path(ran).read_text(encoding="utf-8").splitlines()}
        for command, place in shown.items():
            if command not in done and command not in listed:
                found.append(f"{place}: CI neither ran nor lists {command}")
    return found


# The reader's own cases: a document's text, and the commands it shows.
READER_CASES = [
    ("Run\n\n    cmake --preset release\n", ["cmake --preset release"]),
    ("Run\n\n```\nninja -C build/test\n```\n", ["ninja -C build/test"]),
    ("Say `env CC=clang cmake --preset test` or `CC=clang make all`.",
     ["env CC=clang cmake --preset test", "CC=clang make all"]),
    ("Type `cd build && ctest -N` there.", ["cd build && ctest -N"]),
    ("Then `./build/release/varnelo` answers.", ["./build/release/varnelo"]),
    ("Type `$ apt-get install varnelo` first.", ["apt-get install varnelo"]),
    ("Run `dpkg -i x.deb`, `python bench/run.py` and `valgrind build/release/varnelo`.",
     ["dpkg -i x.deb", "python bench/run.py", "valgrind build/release/varnelo"]),
    ("A span that `cmake --build\n--preset test` wraps.", ["cmake --build --preset test"]),
    ("Run\n\n    cmake --preset test \\\n        -DX=1\n", ["cmake --preset test -DX=1"]),
    ("Piped:\n\n    $ printf 'x' | build/release/varnelo\n    cmake --version\n",
     ["printf 'x' | build/release/varnelo"]),
    ("Names alone: `cmake`, `VARNELO_WERROR=ON`, `packaging/debian-chroot`, `src/turns.cpp`.", []),
]


def test_reader():
    """The faults of the reader's cases, one a line."""
    found = []
    for text, wanted in READER_CASES:
        got = [command for _, command in commands_in(text.splitlines())]
        if got != wanted:
            found.append(f"the reader found {got} in {text!r}, not {wanted}")
    return found


def main(arguments):
    if arguments[:1] == ["list"] and len(arguments) == 1:
        for _, _, command in all_commands():
            print(command)
        return 0
    if arguments[:1] == ["check"] and len(arguments) <= 2:
        found = test_reader() + faults(arguments[1] if len(arguments) == 2 else None)
        for fault in found:
            print(fault, file=sys.stderr)
        if not found:
            print(f"{len(set(c for _, _, c in all_commands()))} commands shown, "
                  f"{len(not_run())} of them not run by CI, each with its reason")
        return 1 if found else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
