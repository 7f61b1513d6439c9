#!/usr/bin/python3
"""The blocks of commands that the documents show a reader, as a CommonMark renderer shows them.
Every code block is fenced, and its info string says what it holds:

    sh             commands that CI runs as they are written, in the top folder of a fresh clone
    sh testbed     commands that change the machine, which CI runs on a Debian 13 testbed
    sh norun       commands that CI does not run; the sentence just before the block says why
    console        "$ " lines are commands, and the lines after each its output, which CI
                   compares with what the command writes to standard output and standard error
    console norun  a transcript that cannot run (typed input, the interrupt key)
    text           no commands

    .ci/blocks.py check                  every document's blocks against the rules above
    .ci/blocks.py script DOCUMENT KIND   a bash script that runs the document's blocks of KIND
                                         (sh, which takes its console blocks too, or testbed) in
                                         order, each in a shell of its own, and fails naming the
                                         block's document and line

Debian's python3 runs it, with its python3-markdown-it.
"""

import shlex
import sys
from pathlib import Path

try:
    from markdown_it import MarkdownIt
except ImportError:
    sys.exit(".ci/blocks.py: it needs Debian's python3-markdown-it (apt-get install python3-markdown-it)")

TOP = Path(__file__).resolve().parent.parent
DOCUMENTS = ["README.md", "CONTRIBUTING.md", "PACKAGING.md", "ARCHITECTURE.md", "BENCHMARKS.md"]
KINDS = {"sh", "sh testbed", "sh norun", "console", "console norun", "text"}


def blocks(document):
    """(line of its fence, kind, text) of every code block, and the document's faults."""
    found, faults = [], []
    tokens = MarkdownIt("commonmark").enable("table").parse((TOP / document).read_text("utf-8"))
    for index, token in enumerate(tokens):
        if token.type not in ("fence", "code_block"):
            continue
        line, kind = token.map[0] + 1, " ".join(token.info.split())
        if token.type == "code_block":
            faults.append(f"{document}:{line}: an indented block; fence it and name what it holds")
        elif kind not in KINDS:
            faults.append(f"{document}:{line}: the info string '{kind}' is none of {sorted(KINDS)}")
        elif kind.endswith("norun") and (index == 0 or tokens[index - 1].type != "paragraph_close"):
            faults.append(f"{document}:{line}: a block not run, without the sentence that says why")
        elif token.content.rstrip("\n").endswith("\\"):
            faults.append(f"{document}:{line}: the block ends in a backslash")
        found.append((line, kind, token.content))
    return found, faults


def console_script(document, line, text):
    """The commands of a console block, each compared with the output shown after it."""
    script, command, output = [], None, ""
    for row in text.splitlines(keepends=True) + ["$ "]:
        if row.startswith("$ "):
            if command is not None:
                delimiter = "VARNELO_OUTPUT"
                script.append(f"diff -u - <(bash -o pipefail -c {shlex.quote(command)} 2>&1 </dev/null)"
                              f" <<'{delimiter}' ||\n{output}{delimiter}\n"
                              f"    fail {shlex.quote(f'{document}:{line}: {command} wrote otherwise')}")
            command, output = row[2:].rstrip("\n"), ""
        else:
            output += row
    return script


def script(document, kind):
    """The bash script that runs the document's blocks of `kind` in order."""
    found, faults = blocks(document)
    if faults:
        sys.exit("\n".join(faults))
    wanted = {"sh": ("sh", "console"), "testbed": ("sh testbed",)}[kind]
    lines = ['fail() { echo "$*" >&2; exit 1; }']
    for line, block_kind, text in found:
        if block_kind not in wanted:
            continue
        lines.append(f"echo '== {document}:{line}'")
        if block_kind == "console":
            lines += console_script(document, line, text)
        else:
            lines.append(f"bash -e -o pipefail -c {shlex.quote(text)} </dev/null ||\n"
                         f"    fail '{document}:{line}: the block failed'")
    return "\n".join(lines) + "\n"


def main(arguments):
    if arguments == ["check"]:
        faults = [fault for document in DOCUMENTS for fault in blocks(document)[1]]
        if faults:
            print("\n".join(faults), file=sys.stderr)
            return 1
        print(f"every block of the {len(DOCUMENTS)} documents says what it holds")
        return 0
    if len(arguments) == 3 and arguments[0] == "script" and arguments[2] in ("sh", "testbed"):
        print(script(arguments[1], arguments[2]), end="")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
