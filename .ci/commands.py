#!/usr/bin/env python3
"""The commands the documents show a reader to type, found by one rule, and held against CI.

A command is a line of an indented block, or an inline code span, in one of DOCUMENTS that
begins with a program a reader runs (one of PROGRAMS, or a path to a program of the project's:
build/.../varnelo, packaging/debian-chroot, varnelo-VERSION-.../varnelo); a "$ " before it is the
prompt, and the lines after it are its output. CI runs each one as shown, through `shown` in
.ci/common.sh, or lists it in .ci/not-run with the reason. The words in capitals are the
placeholders the documents state (VERSION, ARCH, RELEASE, NAME).

    python3 .ci/commands.py list         every command, one a line
    python3 .ci/commands.py check [RAN]  the rules below; with RAN, the log of what `shown` ran
                                         (a whole CI run), each command ran or is listed

The rules: a CMake option (-DNAME=VALUE) is shown inside its command, never alone in the prose, and
before -P, where CMake reads it; every line of .ci/not-run names a command shown; and, given
RAN, every command shown ran or is listed as not run.
"""

import re
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
DOCUMENTS = ["README.md", "CONTRIBUTING.md", "PACKAGING.md", "ARCHITECTURE.md", "BENCHMARKS.md"]
PROGRAMS = {"bash", "cmake", "ctest", "cp", "dch", "git", "man", "printf", "python3", "rpmbuild",
            "sha256sum", "sudo", "tar"}
PROJECT_PROGRAM = re.compile(r"(build/\S+/(varnelo|fuzz_\w+)|varnelo-VERSION-\S+/varnelo)$")
# CMake's own options, -DNAME=VALUE, as against a compiler's -D_FORTIFY_SOURCE=2.
CMAKE_OPTION = re.compile(r"-D[A-Z][A-Z0-9_]*=")
NOT_RUN = TOP / ".ci" / "not-run"


def is_command(text):
    words = text.split()
    if not words:
        return False
    first = words[0]
    with_arguments = first in PROGRAMS or first == "packaging/debian-chroot"
    return (with_arguments and len(words) > 1) or bool(PROJECT_PROGRAM.match(first))


def spans_of(line):
    """The inline code spans of a line of prose."""
    return re.findall(r"`([^`]+)`", line)


def commands_of(document):
    """(line number, command) for every command the document shows, in its order: an indented
    line after a blank one, or after another such line, is code; every other line is prose."""
    found = []
    lines = (TOP / document).read_text(encoding="utf-8").splitlines()
    in_code = False
    after_blank = True
    for number, line in enumerate(lines, 1):
        if not line.strip():
            after_blank = True
            continue
        in_code = line.startswith("    ") and (after_blank or in_code)
        after_blank = False
        if in_code:
            code = line.strip()
            code = code[2:] if code.startswith("$ ") else code
            if is_command(code):
                found.append((number, code))
        else:
            found.extend((number, span) for span in spans_of(line) if is_command(span))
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


def faults(ran):
    found = []
    shown = set()
    for document in DOCUMENTS:
        text = (TOP / document).read_text(encoding="utf-8")
        for number, line in enumerate(text.splitlines(), 1):
            for span in spans_of(line):
                if CMAKE_OPTION.match(span):
                    found.append(f"{document}:{number}: `{span}` stands apart from its command; "
                                 "show the whole command")
    for document, number, command in all_commands():
        shown.add(command)
        words = command.split()
        if "cmake" in words and "-P" in words:
            after = words[words.index("-P"):]
            if any(CMAKE_OPTION.match(word) for word in after):
                found.append(f"{document}:{number}: {command}: CMake ignores a -D after -P")
    listed = not_run()
    for command, reason in listed.items():
        if command not in shown:
            found.append(f".ci/not-run: no document shows {command}")
        if not reason:
            found.append(f".ci/not-run: {command} has no reason")
    if ran is not None:
        done = set(Path(ran).read_text(encoding="utf-8").splitlines())
        for document, number, command in all_commands():
            if command not in done and command not in listed:
                found.append(f"{document}:{number}: CI neither ran nor lists {command}")
    return found


def main(arguments):
    if arguments[:1] == ["list"] and len(arguments) == 1:
        for _, _, command in all_commands():
            print(command)
        return 0
    if arguments[:1] == ["check"] and len(arguments) <= 2:
        found = faults(arguments[1] if len(arguments) == 2 else None)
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
