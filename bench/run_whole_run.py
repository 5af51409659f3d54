#!/usr/bin/env python3
"""Times whole castep-prep runs against the file-system floor.

For each folder size N (default 1,000 and 10,000 structures) it writes a
working folder with make_bench_folder.py, then repeats --runs times:

1. copy the working folder afresh (untimed) and sync, so that every run
   starts with no dirty pages waiting to be written;
2. run the tool in the copy: wall time, user+system time, peak resident memory;
3. move the seed folders it made into one folder and sync (untimed);
4. time `cp -a` of that folder: the cost of making the same tree of folders,
   files and links without any parsing or formatting: the floor.

It prints the median of every figure, the ratio tool/floor for each N and
time(largest N)/time(smallest N). Last it runs the tool --runs times over a
folder holding one structure of --big-atoms atoms (default 100,000; 0 skips it).

Wall time is taken here; user+system time and peak memory come from GNU time
(/usr/bin/time, Debian package "time").

With --format res the structures are AIRSS .res files (make_bench_folder.py
--format res) instead of .cell files. With --settings FILE the working folder
also holds FILE as its castep-prep.toml (bench/study_settings.toml is a
study's usual one).

    bench/run_whole_run.py --tool build-rel/castep-prep [--sizes 1000 10000] [--runs 5]
                           [--big-atoms 100000] [--seed 2024] [--work DIR] [--format cell|res]
                           [--settings FILE]
"""

import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIME = "/usr/bin/time"  # GNU time (Debian package "time")


def timed(argv, cwd=None):
    """Runs argv under /usr/bin/time; returns (wall seconds, user+system
    seconds, peak RSS in KiB). The peak comes from /usr/bin/time, not from
    this script's own wait: a child forked from Python carries Python's
    resident size into its figure until it executes the program."""
    with tempfile.NamedTemporaryFile("r", prefix="rusage-") as report:
        start = time.perf_counter()
        with open(os.devnull, "wb") as null:
            done = subprocess.run([TIME, "-o", report.name, "-f", "%U %S %M"] + argv, cwd=cwd, stdout=null)
        wall = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit(f"{' '.join(argv)} failed with status {done.returncode}")
        user, system, peak = report.read().split()[-3:]
    return wall, float(user) + float(system), int(peak)


def quiet(argv):
    subprocess.run(argv, check=True)


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def load():
    try:
        with open("/proc/loadavg", encoding="utf-8") as avg:
            return " ".join(avg.read().split()[:3])
    except OSError:
        return "unknown"


def generate(work, name, count, seed, atoms=0, fmt="cell"):
    source = os.path.join(work, name)
    quiet([sys.executable, os.path.join(HERE, "make_bench_folder.py"), source, str(count), "--seed", str(seed),
           "--atoms", str(atoms), "--format", fmt])
    return source


def measure_big(tool, work, atoms, runs, seed, fmt):
    source = generate(work, f"input-big-{atoms}-{fmt}", 1, seed, atoms, fmt)
    results = []
    for _ in range(runs):
        run_dir = os.path.join(work, "run")
        quiet(["cp", "-a", source, run_dir])
        quiet(["sync"])
        results.append(timed([tool], cwd=run_dir))
        quiet(["rm", "-rf", run_dir])
    return results


def measure(tool, work, count, runs, seed, fmt, settings):
    source = generate(work, f"input-{count}-{fmt}", count, seed, fmt=fmt)
    if settings:
        shutil.copyfile(settings, os.path.join(source, "castep-prep.toml"))
    inputs = set(os.listdir(source))
    tool_runs, floor_runs = [], []
    for _ in range(runs):
        run_dir, produced, copy = (os.path.join(work, name) for name in ("run", "produced", "copy"))
        quiet(["cp", "-a", source, run_dir])
        quiet(["sync"])
        tool_runs.append(timed([tool], cwd=run_dir))

        os.mkdir(produced)
        for name in os.listdir(run_dir):
            if name not in inputs:
                os.rename(os.path.join(run_dir, name), os.path.join(produced, name))
        quiet(["sync"])
        floor_runs.append(timed(["cp", "-a", produced, copy]))

        quiet(["rm", "-rf", run_dir, produced, copy])
    return tool_runs, floor_runs


def median(runs, index):
    return statistics.median(run[index] for run in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="path of the castep-prep program")
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000, 10000])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=2024)
    parser.add_argument("--big-atoms", type=int, default=100000)
    parser.add_argument("--work", help="scratch folder (default: a new temporary folder)")
    parser.add_argument("--format", choices=["cell", "res"], default="cell", help="structure files (default: cell)")
    parser.add_argument("--settings", help="a castep-prep.toml to put in the working folder")
    args = parser.parse_args()

    tool = os.path.abspath(args.tool)
    if not os.access(TIME, os.X_OK):
        sys.exit(f"{TIME} is missing: apt-get install time")
    work = args.work or tempfile.mkdtemp(prefix="castep-prep-bench-")
    os.makedirs(work, exist_ok=True)
    print(f"machine: {os.cpu_count()} cores (nproc {len(os.sched_getaffinity(0))}), {cpu_model()}")
    print(f"tool: {tool}; {args.runs} runs per size, medians; .{args.format} files; "
          f"settings {args.settings or 'none'}; load average at start {load()}")
    print()
    print(f"{'N':>7} {'tool wall s':>12} {'tool cpu s':>11} {'tool peak MiB':>14} "
          f"{'cp -a wall s':>13} {'cp -a cpu s':>12} {'tool/floor':>11}")
    walls = {}
    try:
        for count in args.sizes:
            tool_runs, floor_runs = measure(tool, work, count, args.runs, args.seed, args.format, args.settings)
            wall, floor = median(tool_runs, 0), median(floor_runs, 0)
            walls[count] = wall
            print(f"{count:>7} {wall:>12.3f} {median(tool_runs, 1):>11.3f} {median(tool_runs, 2) / 1024:>14.1f} "
                  f"{floor:>13.3f} {median(floor_runs, 1):>12.3f} {wall / floor:>11.2f}", flush=True)
        print()
        if len(walls) > 1:
            small, large = min(walls), max(walls)
            print(f"time({large})/time({small}) = {walls[large] / walls[small]:.2f}")
        if args.big_atoms > 0:
            big = measure_big(tool, work, args.big_atoms, args.runs, args.seed, args.format)
            print(f"one structure of {args.big_atoms} atoms: wall {median(big, 0):.3f} s, "
                  f"cpu {median(big, 1):.3f} s, peak {median(big, 2) / 1024:.1f} MiB")
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    print(f"load average at end {load()}")


if __name__ == "__main__":
    main()
