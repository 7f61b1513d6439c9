#!/usr/bin/env python3
"""Builds varnelo, the C peer and the C floor, then measures them side by side in one run.

Prints, for each case, the median with min and max of wall time, CPU time and peak resident
memory; varnelo's short turns against the floor, run in alternation; user-space instructions per
turn from callgrind; the time from exec to the first prompt; and the microbenchmarks.
Usage: python3 bench/run.py [--quick]
"""
import hashlib
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")
QUICK = "--quick" in sys.argv
LINE_BYTES = (16 if QUICK else 256) << 20
RUNS = 3 if QUICK else 11


def build():
    subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "bench"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    return {"varnelo": os.path.join(BUILD, "varnelo"),
            "C peer": os.path.join(BUILD, "bench", "c_peer"),
            "C floor": os.path.join(BUILD, "bench", "c_floor")}


LAUNCHER = os.path.join(BUILD, "bench", "launch")


def make_inputs(folder):
    paths = {}
    paths["turns"] = os.path.join(folder, "turns")
    with open(paths["turns"], "wb") as f:
        f.write(b"42\n" * 1_000_000)
    paths["callgrind"] = os.path.join(folder, "callgrind")
    with open(paths["callgrind"], "wb") as f:
        f.write(b"42\n" * 100_000)
    paths["sample"] = os.path.join(folder, "sample")
    with open(paths["sample"], "wb") as f:
        f.write("42\n\n\t-7 \r\n€ 😀\nlast".encode())
    paths["empty"] = os.path.join(folder, "empty")
    open(paths["empty"], "wb").close()
    for name, unit in (("ascii line", b"Guess the number! 42 "),
                       ("mixed line", "é Ж € 日 😀 𐍈 ".encode())):
        paths[name] = os.path.join(folder, name.replace(" ", "_"))
        chunk = unit * ((1 << 20) // len(unit))
        with open(paths[name], "wb") as f:
            written = 0
            while written + len(chunk) <= LINE_BYTES:
                f.write(chunk)
                written += len(chunk)
            f.write(b"x" * (LINE_BYTES - written) + b"\n")
    return paths


def run_once(launcher, program, input_path, to_pipe):
    """Runs the program once; returns wall seconds, CPU seconds and peak resident KiB."""
    with open(input_path, "rb") as stdin:
        if to_pipe:
            child = subprocess.Popen([launcher, "usage", program], stdin=stdin,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            sink = subprocess.Popen(["cat"], stdin=child.stdout, stdout=subprocess.DEVNULL)
            child.stdout.close()
            report = child.stderr.read()
            child.wait()
            sink.wait()
        else:
            with open(os.devnull, "wb") as null:
                child = subprocess.run([launcher, "usage", program], stdin=stdin, stdout=null,
                                       stderr=subprocess.PIPE)
            report = child.stderr
    if child.returncode != 0:
        raise SystemExit(f"{program} failed with {child.returncode} on {input_path}")
    wall, cpu, kib = report.split()
    return float(wall), float(cpu), int(kib)


def spread(values, scale=1.0, digits=3):
    values = sorted(v * scale for v in values)
    return (f"{statistics.median(values):.{digits}f} "
            f"({values[0]:.{digits}f}..{values[-1]:.{digits}f})")


def whole_process(programs, inputs):
    cases = [("1,000,000 turns of 42, file to /dev/null", "turns", False),
             ("1,000,000 turns of 42, file to a pipe", "turns", True),
             (f"one {LINE_BYTES >> 20} MiB ASCII line to /dev/null", "ascii line", False),
             (f"one {LINE_BYTES >> 20} MiB mixed line to /dev/null", "mixed line", False)]
    print(f"## Whole process (median (min..max) of {RUNS} runs, the programs in alternation)\n")
    print("| case | program | wall s | CPU s | peak RSS MiB | RSS beyond the line MiB |")
    print("| --- | --- | --- | --- | --- | --- |")
    compared = {name: program for name, program in programs.items() if name != "C floor"}
    for title, key, to_pipe in cases:
        # In alternation, run by run, so that both programs see the same machine.
        results = {name: [] for name in compared}
        for _ in range(RUNS):
            for name, program in compared.items():
                results[name].append(run_once(LAUNCHER, program, inputs[key], to_pipe))
        for name in compared:
            walls, cpus, rss = zip(*results[name])
            beyond = "" if "line" not in key else spread(
                [r / 1024 - LINE_BYTES / (1 << 20) for r in rss], digits=1)
            print(f"| {title} | {name} | {spread(walls)} | {spread(cpus)} | "
                  f"{spread([r / 1024 for r in rss], digits=1)} | {beyond} |")
    print()


def against_floor(programs, inputs):
    """Short turns of varnelo and the floor, run in alternation so that both see the same machine."""
    pairs = 5 if QUICK else 21
    walls = {"varnelo": [], "C floor": []}
    for _ in range(pairs):
        for name in walls:
            walls[name].append(run_once(LAUNCHER, programs[name], inputs["turns"], False)[0])
    ratios = [v / f for v, f in zip(walls["varnelo"], walls["C floor"])]
    print(f"## Short turns against the floor (1,000,000 turns of 42, file to /dev/null, "
          f"{pairs} alternating pairs)\n")
    print("| program | wall s |")
    print("| --- | --- |")
    for name, values in walls.items():
        print(f"| {name} | {spread(values)} |")
    print(f"| varnelo / floor, pair by pair | {spread(ratios)} |")
    print()


def instructions(program, input_path):
    with open(input_path, "rb") as stdin:
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                               program], stdin=stdin, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"Collected : (\d+)", done.stderr).group(1))


def per_turn(programs, inputs):
    print("## User-space instructions (callgrind, 100,000 turns of 42, start-up subtracted)\n")
    print("| program | start-up | per turn |")
    print("| --- | --- | --- |")
    for name, program in programs.items():
        start = instructions(program, inputs["empty"])
        total = instructions(program, inputs["callgrind"])
        print(f"| {name} | {start:,} | {(total - start) / 100_000:.1f} |")
    print()


def first_prompt(program, runs):
    """Microseconds from fork to the first byte of output, standard input held open."""
    times = []
    for _ in range(runs):
        done = subprocess.run([LAUNCHER, "first-byte", program], capture_output=True, text=True,
                              check=True)
        times.append(float(done.stderr))
    return times


def start_up(programs):
    runs = 50 if QUICK else 300
    print(f"## Fork and exec to first prompt (median (min..max) of {runs} runs, microseconds)\n")
    print("| program | exec to first prompt |")
    print("| --- | --- |")
    for name, program in programs.items():
        if name != "C floor":
            print(f"| {name} | {spread(first_prompt(program, runs), digits=0)} |")
    print()


def output_digest(program, input_path):
    """The SHA-256 of what the program writes for the input, and its exit status."""
    digest = hashlib.sha256()
    with open(input_path, "rb") as stdin:
        child = subprocess.Popen([program], stdin=stdin, stdout=subprocess.PIPE)
        for chunk in iter(lambda: child.stdout.read(1 << 20), b""):
            digest.update(chunk)
        child.stdout.close()
        return digest.hexdigest(), child.wait()


def check_same_output(programs, inputs):
    """Each program must write exactly varnelo's bytes for every input it is timed on, or the
    figures would compare different work."""
    for key, path in inputs.items():
        expected = output_digest(programs["varnelo"], path)
        for name, program in programs.items():
            if name == "C floor" and key not in ("turns", "callgrind", "empty", "sample"):
                continue  # the floor is timed on short turns alone
            actual = output_digest(program, path)
            if actual != expected:
                sys.exit(f"{name} writes other bytes than varnelo for the input '{key}' "
                         f"(sha256 and status {actual}, varnelo's {expected})")


def microbenchmarks():
    repetitions = 3 if QUICK else 5
    done = subprocess.run([os.path.join(BUILD, "bench", "micro_benchmarks"),
                           f"--benchmark_repetitions={repetitions}", "--benchmark_format=json"],
                          check=True, capture_output=True, text=True)
    runs = {}
    for entry in json.loads(done.stdout)["benchmarks"]:
        if entry.get("run_type") == "iteration":
            runs.setdefault(entry["run_name"], []).append(entry)
    print(f"## Microbenchmarks (median (min..max) of {repetitions} repetitions)\n")
    print("| benchmark | result |")
    print("| --- | --- |")
    for name, entries in runs.items():
        if "bytes_per_second" in entries[0]:
            result = spread([e["bytes_per_second"] for e in entries], scale=1e-9, digits=1) + " GB/s"
        else:
            result = spread([e["cpu_time"] for e in entries], digits=1) + " ns"
        print(f"| {name} | {result} |")
    print()


def main():
    programs = build()
    print(f"# varnelo benchmarks ({os.cpu_count()} cores, {'quick' if QUICK else 'full'} run)\n")
    with tempfile.TemporaryDirectory() as folder:
        inputs = make_inputs(folder)
        check_same_output(programs, inputs)
        whole_process(programs, inputs)
        against_floor(programs, inputs)
        per_turn(programs, inputs)
    start_up(programs)
    microbenchmarks()


if __name__ == "__main__":
    main()
