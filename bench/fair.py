#!/usr/bin/env python3
"""The fair benchmark of many files in one run: qfpsum against floors that
do the same work and print the same lines (bench/fair_floor.c), in paired
rounds, and the machine's limit beside. Cells: warm and cold, 1 KB and
40 KB, all CPUs and one thread, a list and -r. Each round runs every
program of a cell once, in an order drawn from the printed seed; the
ratio of a round is the floor's time over qfpsum's in that round (above 1:
qfpsum faster). Before each warm round the tree's pages are checked in the
cache, after each eviction checked out of it; the load and the tree's
layout on the disk are recorded. Writes RAW/rounds.tsv and RAW/cells.json.
Usage: fair.py RAW DATA ROUNDS [SEED] [--cells=warm,cold]"""
import json
import os
import pathlib
import random
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = ROOT / "build/bench"
QFPSUM = str(BUILD / "qfpsum")
FLOOR = str(BUILD / "bench/quickfp_fair_floor")


def load():
    return " ".join(pathlib.Path("/proc/loadavg").read_text().split()[:3])


def tool(*args, cwd):
    return subprocess.run([FLOOR, *args], cwd=cwd, capture_output=True,
                          text=True, check=True).stdout.strip()


def timed(argv, cwd):
    """Seconds of one run, its standard output to /dev/null."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        subprocess.run(argv, cwd=cwd, stdout=null, check=True)
    return time.perf_counter() - start


def programs(tree, jobs, walk):
    """The programs of a cell: qfpsum first, then its floors."""
    if walk:
        return {"qfpsum": [QFPSUM, "-j", str(jobs), "-r", tree],
                "floor": [FLOOR, "walk", tree, str(jobs)]}
    return {"qfpsum": [QFPSUM, "-j", str(jobs), f"--files-from={tree}.txt"],
            "floor": [FLOOR, "list", f"{tree}.txt", str(jobs)]}


def main():
    raw, data = pathlib.Path(sys.argv[1]), sys.argv[2]
    rounds = int(sys.argv[3])
    rest = [a for a in sys.argv[4:] if not a.startswith("--")]
    seed = int(rest[0]) if rest else random.SystemRandom().randrange(1 << 31)
    temps = ["warm", "cold"]
    for a in sys.argv[4:]:
        if a.startswith("--cells="):
            temps = a.split("=", 1)[1].split(",")
    print(f"fair.py: seed {seed}", flush=True)
    rng = random.Random(seed)
    cpus = len(os.sched_getaffinity(0))
    raw.mkdir(parents=True, exist_ok=True)
    cells = []
    lines = ["cell\tround\tprogram\tseconds\tload"]
    layout = {t: tool("layout", f"{t}.txt", cwd=data) for t in ("1KB", "40KB")}
    for temp in temps:
        for tree in ("1KB", "40KB"):
            for jobs in (cpus, 1):
                for walk in (False, True):
                    name = f"{temp} {tree} -j {jobs} {'-r' if walk else 'list'}"
                    argvs = programs(tree, jobs, walk)
                    times = {p: [] for p in argvs}
                    residency = []
                    load_start = load()
                    timed(argvs["qfpsum"], data)  # the cache warmed
                    for r in range(rounds):
                        order = list(argvs)
                        rng.shuffle(order)
                        for p in order:
                            if temp == "cold":
                                tool("drop", f"{tree}.txt", cwd=data)
                                residency.append(float(tool("resident", f"{tree}.txt", cwd=data)))
                            else:
                                residency.append(float(tool("resident", f"{tree}.txt", cwd=data)))
                            seconds = timed(argvs[p], data)
                            times[p].append(seconds)
                            lines.append(f"{name}\t{r}\t{p}\t{seconds:.6f}\t{load()}")
                    ratios = [f / q for f, q in zip(times["floor"], times["qfpsum"])]
                    cells.append({"cell": name, "times": times, "ratios": ratios,
                                  "residency": [min(residency), max(residency)],
                                  "load": [load_start, load()]})
                    print(name, " ".join(f"{x:.3f}" for x in sorted(ratios)), flush=True)
    # The limit: the pinned loop over the warm 1 KB list, all CPUs.
    limit = []
    for _ in range(max(3, rounds)):
        files, seconds, _ = tool("limit", "1KB.txt", str(cpus), cwd=data).split()
        limit.append(int(files) / float(seconds))
    (raw / "rounds.tsv").write_text("\n".join(lines) + "\n")
    (raw / "cells.json").write_text(json.dumps({
        "seed": seed, "rounds": rounds, "cpus": cpus, "layout": layout,
        "limit": limit, "cells": cells}, indent=1))


if __name__ == "__main__":
    main()
