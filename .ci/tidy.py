#!/usr/bin/env python3
"""clang-tidy over the translation units of compile databases, each unit checked once for what
it is: clang-tidy's verdict on a unit follows from its version, .clang-tidy, the unit's command
and the unit as the preprocessor makes it, headers and line markers included (the clone's own
folder left out), so a unit whose key of these was found clean before is not checked again. The keys of clean units are kept in
$VARNELO_TIDY_CACHE (~/.cache/varnelo-clang-tidy by default); delete it to check every unit.

    python3 .ci/tidy.py JOBS BUILD_FOLDER REGEX [BUILD_FOLDER REGEX]...

checks the units of each folder's compile_commands.json whose file matches REGEX, JOBS at a
time; prints each unit's findings and exits 1 if any unit has one.
"""

import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
EXTRA = "-extra-arg=-Wno-ignored-optimization-argument"
CACHE = Path(os.environ.get("VARNELO_TIDY_CACHE")
             or Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache")
             / "varnelo-clang-tidy")
# The options that name the object or a dependency file: the preprocessor writes neither.
OUTPUTS = {"-o", "-MF", "-MT", "-MQ"}


def preprocessed(entry):
    """The unit as the compiler's preprocessor makes it from the database's command."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    command = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in OUTPUTS:
            skip = True
        elif word not in ("-c", "-MD", "-MMD"):
            command.append(word)
    return subprocess.run(command + ["-E"], cwd=entry["directory"], check=True,
                          capture_output=True).stdout


def key_of(entry, common):
    """The unit's key, with the clone's own folder left out, so that clones in other folders
    share it: the header filter matches a file by its place within the clone."""
    top = str(TOP).encode()
    digest = hashlib.sha256(common)
    digest.update(json.dumps(entry, sort_keys=True).encode().replace(top, b"<top>"))
    digest.update(preprocessed(entry).replace(top, b"<top>"))
    return digest.hexdigest()


def check(folder, entry, key):
    """clang-tidy's findings on one unit, or None where it found nothing."""
    result = subprocess.run(["clang-tidy", "-p", str(folder), "--quiet", EXTRA, entry["file"]],
                            capture_output=True, text=True)
    if result.returncode == 0:
        (CACHE / key).touch()
        return None
    noise = re.compile(r"^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$")
    lines = (result.stdout + result.stderr).splitlines()
    return "\n".join(line for line in lines if not noise.match(line))


def main(arguments):
    if len(arguments) < 3 or len(arguments) % 2 == 0:
        print(__doc__, file=sys.stderr)
        return 2
    jobs = int(arguments[0])
    version = subprocess.run(["clang-tidy", "--version"], check=True, capture_output=True).stdout
    common = version + (TOP / ".clang-tidy").read_bytes() + EXTRA.encode()
    CACHE.mkdir(parents=True, exist_ok=True)
    units = []
    for folder, pattern in zip(arguments[1::2], arguments[2::2]):
        folder = Path(folder).resolve()
        database = json.loads((folder / "compile_commands.json").read_text(encoding="utf-8"))
        units += [(folder, entry) for entry in database if re.search(pattern, entry["file"])]
    with ThreadPoolExecutor(jobs) as pool:
        keys = list(pool.map(lambda unit: key_of(unit[1], common), units))
        pending = [(folder, entry, key) for (folder, entry), key in zip(units, keys)
                   if not (CACHE / key).exists()]
        findings = [found for found in pool.map(lambda unit: check(*unit), pending) if found]
    for found in findings:
        print(found)
    print(f"clang-tidy: {len(units)} units, {len(pending)} checked, "
          f"{len(units) - len(pending)} unchanged since found clean, {len(findings)} with findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
