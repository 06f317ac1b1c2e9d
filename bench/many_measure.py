#!/usr/bin/env python3
"""Times bench/many_files.sh's runs of many files: qfpsum beside the floors of
bench/many_floor.c and the peers, in each regime (page cache warm or cold,
files of 1 KB or 40 KB, all CPUs or one thread). Rounds are interleaved: each
round takes every regime and every tool once, in an order shuffled anew, so
that a drift of the shared machine touches them all alike; warm rounds come
first, then cold ones, each cold run after the files' pages were dropped
(POSIX_FADV_DONTNEED, folders kept in the cache). Then one run of each peak
memory case. Writes RAW/runs.jsonl (one run a line: key, phase, round,
seconds, peak RSS in KiB, exit status) and RAW/commands.tsv.
Usage: many_measure.py RAW DATA_DIR WARM_ROUNDS COLD_ROUNDS [--quick]"""
import json
import os
import pathlib
import random
import sys
import tempfile
import time

TREES = {"1KB": 50000, "40KB": 20000}
FLOORS = ["shared", "own", "openat", "ring"]


class Run:
    """One command: its key, the files it fingerprints, argv, its input."""

    def __init__(self, key, files, argv, stdin=None):
        self.key, self.files, self.argv, self.stdin = key, files, argv, stdin

    def text(self):
        return " ".join(self.argv) + (f" < {self.stdin}" if self.stdin else "")


def regimes(jobs):
    """(cache, tree, threads label) -> the runs compared in it."""
    out = {}
    for cache in ["warm", "cold"]:
        for tree, files in TREES.items():
            for label, threads in [("all CPUs", jobs), ("one thread", 1)]:
                name = f"{cache} {tree} {label}"
                j = [] if threads == jobs else ["-j", "1"]
                runs = [Run(f"{name}/floor {f}", files,
                            ["quickfp_many_floor", f, f"{tree}.txt", str(threads)])
                        for f in FLOORS]
                runs += [Run(f"{name}/qfpsum list", files,
                             ["qfpsum", *j, f"--files-from={tree}.txt"]),
                         Run(f"{name}/qfpsum -r", files, ["qfpsum", "-r", *j, tree])]
                if cache == "warm" and threads == 1:
                    runs += [Run(f"{name}/qfpsum list -j 2", files,
                                 ["qfpsum", "-j", "2", f"--files-from={tree}.txt"]),
                             Run(f"{name}/qfpsum -r -j 2", files,
                                 ["qfpsum", "-r", "-j", "2", tree])]
                if cache == "warm" and threads == jobs:
                    # xargs makes the parallelism: 1,000 names a process keep
                    # every CPU busy to the end. b3sum's own pool of threads
                    # in each process would only cost its start.
                    runs += [Run(f"{name}/xxhsum", files,
                                 ["xargs", "-0", "-n", "1000", "-P", str(jobs),
                                  "xxhsum", "-q"], f"{tree}.0"),
                             Run(f"{name}/b3sum", files,
                                 ["xargs", "-0", "-n", "1000", "-P", str(jobs),
                                  "b3sum", "--num-threads", "1"], f"{tree}.0")]
                out[name] = runs
    return out


def slow_groups(jobs):
    """Groups timed in three rounds only: one process per file, and the
    same program over 10,000 to 1,000,000 empty files."""
    out = {}
    for tree in TREES:
        out[f"per file {tree}"] = [Run(f"per file {tree}/quickfp", 10000,
                                       ["xargs", "-0", "-n", "1", "-P", str(jobs),
                                        "quickfp", "-md5"], f"{tree}-10000.0")]
    for folders, glob in [(10, "d000"), (100, "d00"), (1000, "d0")]:
        files = folders * 1000
        dirs = sorted(f"empty/{d}" for d in os.listdir("empty") if d.startswith(glob))
        out[f"empty {files}"] = [
            Run(f"empty {files}/floor own", files,
                ["quickfp_many_floor", "own", f"empty-{files}.txt", str(jobs)]),
            Run(f"empty {files}/qfpsum list", files,
                ["qfpsum", f"--files-from=empty-{files}.txt"]),
            Run(f"empty {files}/qfpsum -r", files, ["qfpsum", "-r", *dirs])]
    return out


def memory_runs(quick):
    """Runs whose peak RSS is the figure."""
    runs = []
    for mode in ["list", "-r"]:
        for j in ["1", None, "1024"]:
            label = f"-j {j}" if j else "default -j"
            what = ["--files-from=40KB.txt"] if mode == "list" else ["-r", "40KB"]
            runs.append(Run(f"rss/40KB qfpsum {mode} {label}", 20000,
                            ["qfpsum", *(["-j", j] if j else []), *what]))
    runs.append(Run("rss/1,000,000 entries in one folder, qfpsum -r", 1000000,
                    ["qfpsum", "-r", "flat"]))
    if not quick:
        runs.append(Run("rss/10,000,000 names from a list, qfpsum list", 10000000,
                        ["qfpsum", "--files-from=names-10000000.txt"]))
    return runs


def drops():
    for line in pathlib.Path("/proc/vmstat").read_text().splitlines():
        if line.startswith("drop_pagecache "):
            return int(line.split()[1])
    return 0


def execute(run, measure_memory=False):
    """Seconds, peak RSS in KiB and exit status of one run, output discarded.
    The peak is the run's own only with `measure_memory`, where /usr/bin/time
    starts it: a child this process starts carries this process's own peak
    (about 14 MiB) into its figure, which exec keeps from the memory it
    leaves."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0)]
    if run.stdin:
        actions.append((os.POSIX_SPAWN_OPEN, 0, run.stdin, os.O_RDONLY, 0))
    argv = run.argv
    report = None
    if measure_memory:
        report = tempfile.NamedTemporaryFile("r", suffix=".rss")
        argv = ["/usr/bin/time", "-f", "%M", "-o", report.name, *argv]
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    kib = usage.ru_maxrss
    if report is not None:
        with report:
            kib = int(report.read().split()[-1])
    return seconds, kib, os.waitstatus_to_exitcode(status)


def drop(tree):
    code = execute(Run("drop", 0, ["quickfp_many_floor", "drop", f"{tree}.txt"]))[2]
    if code != 0:
        sys.exit(f"many_measure.py: cannot drop the pages of {tree}")


def warm_up():
    for tree in TREES:
        execute(Run("warm up", 0, ["quickfp_many_floor", "own", f"{tree}.txt", "4"]))


def main():
    raw, data = pathlib.Path(sys.argv[1]).resolve(), sys.argv[2]
    warm_rounds, cold_rounds = int(sys.argv[3]), int(sys.argv[4])
    quick = "--quick" in sys.argv[5:]
    os.chdir(data)
    jobs = len(os.sched_getaffinity(0))
    groups = regimes(jobs)
    slow = {} if quick else slow_groups(jobs)
    memory = memory_runs(quick)
    out = (raw / "runs.jsonl").open("w")

    def record(run, phase, round_number, result):
        seconds, kib, code = result
        out.write(json.dumps({"key": run.key, "phase": phase, "round": round_number,
                              "files": run.files, "seconds": seconds, "rss_kib": kib,
                              "status": code}) + "\n")
        out.flush()

    with (raw / "commands.tsv").open("w") as commands:
        for run in [r for g in {**groups, **slow}.values() for r in g] + memory:
            commands.write(f"{run.key}\t{run.files}\t{run.text()}\n")

    shuffle = random.Random(17)
    warm = {name: runs for name, runs in groups.items() if name.startswith("warm")}
    cold = {name: runs for name, runs in groups.items() if name.startswith("cold")}
    warm_up()
    # Round 0 warms up and is not recorded.
    for round_number in range(warm_rounds + 1):
        names = list(warm) + [n for n in slow if 1 <= round_number <= 3]
        shuffle.shuffle(names)
        for name in names:
            runs = list({**warm, **slow}[name])
            shuffle.shuffle(runs)
            for run in runs:
                for _ in range(3):  # again if other work dropped the cache
                    before = drops()
                    result = execute(run)
                    if drops() == before:
                        break
                    with (raw / "redone.txt").open("a") as redone:
                        redone.write(run.key + "\n")
                    warm_up()
                if round_number > 0:
                    record(run, "warm", round_number, result)
    for round_number in range(1, cold_rounds + 1):
        names = list(cold)
        shuffle.shuffle(names)
        for name in names:
            runs = list(cold[name])
            shuffle.shuffle(runs)
            for run in runs:
                drop(name.split()[1])
                record(run, "cold", round_number, execute(run))
    warm_up()
    for run in memory:
        record(run, "memory", 1, execute(run, measure_memory=True))
    out.close()


if __name__ == "__main__":
    main()
