#!/usr/bin/python3
"""The commands the documents show a reader to type, found as a CommonMark renderer shows them,
and held against CI. Debian's python3 runs it, with its python3-markdown-it.

A command is a code block's line, with the lines that a backslash continues, or a code span, in
one of DOCUMENTS, whose program is one a reader runs: one of PROGRAMS, or a path to a program of
the project's (build/.../varnelo, ./build/..., packaging/debian-chroot, varnelo-VERSION-.../varnelo).
Its program is its first word after `env`, after NAME=VALUE words and after `cd FOLDER &&`. In a
block with "$ " lines, those are its commands and the rest their output. The words in capitals
are the placeholders the README states.

CI gives a command by `shown 'TEXT' [PLACEHOLDER=VALUE...]` in a script of .ci/, with the text
as one quoted word on the line of the call, or lists it in .ci/not-run with the reason.

    .ci/commands.py list         every command, one a line
    .ci/commands.py check        the rules below

The rules: every text that CI gives is a command a document shows; every command a document
shows is given by CI or listed in .ci/not-run, with a reason, and no other is listed; a
placeholder's value that a script writes is one plain word; no block ends in a backslash, which
would continue into nothing; a CMake option (-DNAME=VALUE) is shown inside its command, never
alone in a span, and before -P, where CMake reads it. The check first runs the reader over its own
cases.
"""

import re
import shlex
import sys
from pathlib import Path

try:
    from markdown_it import MarkdownIt
except ImportError:
    sys.exit(".ci/commands.py: it needs Debian's python3-markdown-it (apt-get install python3-markdown-it)")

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
PLACEHOLDER_VALUE = re.compile(r"(ARCH|RELEASE|NAME|X\.Y\.Z)=(.*)")
PLAIN_WORD = re.compile(r"[A-Za-z0-9._+~-]+")
NOT_RUN = TOP / ".ci" / "not-run"
# The scripts of .ci/ that may give commands.
SCRIPTS = sorted(path for path in (TOP / ".ci").iterdir()
                 if path.is_file() and path.suffix in ("", ".sh") and path.name != "not-run")
RENDERER = MarkdownIt("commonmark").enable("table")


def program_of(text):
    """The program of a command's text, or None."""
    words = text.split()
    while words and (words[0] == "env" or ASSIGNMENT.match(words[0])):
        words = words[1:]
    if len(words) > 2 and words[0] == "cd" and words[2] == "&&":
        words = words[3:]
    if len(words) < 2 and not (words and PROJECT_PROGRAM.match(words[0])
                               and "debian-chroot" not in words[0]):
        return None
    return words[0] if words[0] in PROGRAMS or PROJECT_PROGRAM.match(words[0]) else None


def block_commands(first_line, content):
    """(line number, text) of a code block's commands, and a fault or None."""
    lines = []
    for offset, line in enumerate(content.rstrip("\n").split("\n")):
        if lines and lines[-1][1].endswith("\\"):
            number, text = lines.pop()
            lines.append((number, text[:-1].rstrip() + " " + line.strip()))
        else:
            lines.append((first_line + offset, line.strip()))
    if lines and lines[-1][1].endswith("\\"):
        return [], f"{lines[-1][0]}: the block ends in a backslash, which continues into nothing"
    if any(text.startswith("$ ") for _, text in lines):
        lines = [(number, text[2:]) for number, text in lines if text.startswith("$ ")]
    return [(number, text) for number, text in lines if program_of(text)], None


def commands_in(text):
    """(line number, command) for every command the text shows, and its faults."""
    found, faults = [], []
    for token in RENDERER.parse(text):
        if token.type in ("fence", "code_block"):
            # A fence's first line is the fence itself.
            first = token.map[0] + (2 if token.type == "fence" else 1)
            commands, fault = block_commands(first, token.content)
            found += commands
            faults += [fault] if fault else []
        elif token.type == "inline":
            number = token.map[0] + 1
            for child in token.children:
                if child.type in ("softbreak", "hardbreak"):
                    number += 1
                elif child.type == "code_inline":
                    span = child.content.removeprefix("$ ")
                    if CMAKE_OPTION.match(span):
                        faults.append(f"{number}: `{span}` stands apart from its command; show "
                                      "the whole command")
                    if program_of(span):
                        found.append((number, span))
    return found, faults


def read_documents():
    """{command: its first place}, and the faults of the documents."""
    shown, faults = {}, []
    for document in DOCUMENTS:
        commands, found = commands_in((TOP / document).read_text(encoding="utf-8"))
        faults += [f"{document}:{fault}" for fault in found]
        for number, command in commands:
            shown.setdefault(command, f"{document}:{number}")
            words = command.split()
            if "cmake" in words and "-P" in words and any(
                    CMAKE_OPTION.match(word) for word in words[words.index("-P"):]):
                faults.append(f"{document}:{number}: {command}: CMake ignores a -D after -P")
    return shown, faults


def not_run():
    """The listed commands, each with its reason."""
    listed = {}
    for line in NOT_RUN.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            command, _, reason = line.partition("\t")
            listed[command] = reason.strip()
    return listed


def shown_calls(script_text):
    """(line number, text, faults) of every `shown` call of a script: the text is None where it
    is not one quoted word on the line of the call."""
    found = []
    for number, line in enumerate(script_text.splitlines(), 1):
        stripped = line.strip()
        if stripped.startswith("#") or re.match(r"(export -f .*|shown\(\) \{)$", stripped):
            continue
        for call in re.finditer(r"(?<![\w-])shown(?![\w(-])", line):
            lexer = shlex.shlex(line[call.end():], posix=True, punctuation_chars=";&|<>()")
            lexer.whitespace_split = True
            words, text, faults = [], None, []
            # Up to the end of the line, or a backslash that continues it.
            try:
                while (word := lexer.get_token()) is not None:
                    words.append(word)
            except ValueError:
                pass
            while words[:1] == ["-C"] or words[:1] == ["--print"]:
                words = words[2:] if words[0] == "-C" else words[1:]
            if words and re.match(r"\s*(-C\s+\S+\s+|--print\s+)*['\"]", line[call.end():]):
                text = words[0]
                for word in words[1:]:
                    value = PLACEHOLDER_VALUE.fullmatch(word)
                    if not value:
                        break
                    if "$" not in value[2] and not PLAIN_WORD.fullmatch(value[2]):
                        faults.append(f"{value[1]}={value[2]!r} is not one plain word")
            found.append((number, text, faults))
    return found


def faults():
    shown, found = read_documents()
    given = set()
    for script in SCRIPTS:
        for number, text, call_faults in shown_calls(script.read_text(encoding="utf-8")):
            place = f".ci/{script.name}:{number}"
            found += [f"{place}: {fault}" for fault in call_faults]
            if text is None:
                found.append(f"{place}: shown's text must be one quoted word on the line of the call")
            elif text not in shown:
                found.append(f"{place}: no document shows the command: {text}")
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
    return found


# The reader's own cases: a document's text, the commands it shows and how many faults.
READER_CASES = [
    ("Run\n\n    cmake --preset release\n", ["cmake --preset release"], 0),
    ("Run\n\n```\nninja -C build/test\n```\n", ["ninja -C build/test"], 0),
    ("Run\n\n~~~sh\nninja -C build/test\n~~~\n", ["ninja -C build/test"], 0),
    ("Piped:\n\n    $ printf 'x' | build/release/varnelo\n    cmake --version\n"
     "```\nctest -N\n```\n", ["printf 'x' | build/release/varnelo", "ctest -N"], 0),
    ("Say `env CC=clang cmake --preset test` or `CC=clang make all`.",
     ["env CC=clang cmake --preset test", "CC=clang make all"], 0),
    ("Type `cd build && ctest -N` there, then `./build/release/varnelo`.",
     ["cd build && ctest -N", "./build/release/varnelo"], 0),
    ("A span that `cmake --build\n--preset test` wraps.", ["cmake --build --preset test"], 0),
    ("- An item\n\n  whose second paragraph shows `cmake --preset x`.\n", ["cmake --preset x"], 0),
    ("| a | b |\n| --- | --- |\n| `printf 'y' \\| build/release/varnelo` | c |\n",
     ["printf 'y' | build/release/varnelo"], 0),
    ("Run\n\n    cmake --preset test \\\n        -DX=1\n", ["cmake --preset test -DX=1"], 0),
    ("Run\n\n    cmake --preset test \\\n\nthen this.\n\n    ctest -N\n", ["ctest -N"], 1),
    ("Names alone: `cmake`, `VARNELO_WERROR=ON`, `packaging/debian-chroot`, `src/turns.cpp`.",
     [], 0),
    ("Alone: `-DRELEASES=13`.", [], 1),
]
SHOWN_CASES = [
    ("shown 'cmake --preset NAME' NAME=clang", "cmake --preset NAME", 0),
    ("shown -C \"$tree\" 'cmake --preset NAME' NAME=\"$preset\" >log", "cmake --preset NAME", 0),
    ("shown 'cmake --preset NAME' NAME='clang; echo x'", "cmake --preset NAME", 1),
    ("shown \"$text\"", "$text", 0),
    ("x=$(shown --print 'man varnelo')", "man varnelo", 0),
]


def test_reader():
    """The faults of the reader's cases, one a line."""
    found = []
    for text, wanted, fault_count in READER_CASES:
        commands, text_faults = commands_in(text)
        got = [command for _, command in commands]
        if got != wanted or len(text_faults) != fault_count:
            found.append(f"the reader found {got} and {text_faults} in {text!r}, not {wanted} "
                         f"and {fault_count} faults")
    for line, wanted, fault_count in SHOWN_CASES:
        (_, text, call_faults), = shown_calls(line)
        if text != wanted or len(call_faults) != fault_count:
            found.append(f"the reader took {line!r} for {text!r} with {call_faults}")
    return found


def main(arguments):
    if arguments == ["list"]:
        for command in read_documents()[0]:
            print(command)
        return 0
    if arguments == ["check"]:
        found = test_reader() + faults()
        for fault in found:
            print(fault, file=sys.stderr)
        if not found:
            print(f"{len(read_documents()[0])} commands shown, {len(not_run())} of them not run "
                  "by CI, each with its reason")
        return 1 if found else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
