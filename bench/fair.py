#!/usr/bin/env python3
"""The fair benchmark of many files in one run: qfpsum against floors that
do the same work and print the same lines (bench/fair_floor.c), in paired
rounds, the machine's limit beside. Cells: warm and cold, 1 KB and
40 KB, all CPUs and one thread, a list and -r; the cold ones on a tree
written in the order of its names (contiguous on the disk) and on one
written in a shuffled order (scattered). Each round runs every program of a
cell once, in an order drawn from the printed seed. A cell's floors: the
plain one, and in cold cells the one with reads ahead (about 128 files in
flight in all, as the batch keeps while reads wait); its best floor is the
one of the lowest median, and the ratio of a round is that floor's time
over qfpsum's in that round (above 1: qfpsum faster). The warm all-CPU
cells also run qfpsum at -j 8, for its rise to all CPUs, and the warm 1 KB
all-CPU ones the machine's limit (its own time, from its barrier), paired
with qfpsum in each round too. Before each warm round the tree's pages are
checked in the cache, after each eviction checked out of it; the load and
the trees' layout on the disk are recorded.
Writes RAW/rounds.tsv and RAW/cells.json.
Usage: fair.py RAW DATA ROUNDS [SEED] [--cells=warm,cold]"""
import json
import os
import pathlib
import random
import statistics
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


# Files in flight in all for the floors with reads ahead.
AHEAD_FILES = 128
SCALED_FROM = 8  # jobs of the warm cells' qfpsum to rise from


def programs(tree, jobs, walk, temp, cpus):
    """The programs of a cell: qfpsum, its floors ("floor..."), and at all
    CPUs warm, qfpsum at SCALED_FROM jobs."""
    def qfpsum(j):
        return [QFPSUM, "-j", str(j), *(["-r", tree] if walk
                                        else [f"--files-from={tree}.txt"])]
    source = ["walk", tree] if walk else ["list", f"{tree}.txt"]
    out = {"qfpsum": qfpsum(jobs), "floor": [FLOOR, *source, str(jobs)]}
    if temp == "cold":
        out["floor ahead"] = [FLOOR, *source, str(jobs),
                              str(max(8, AHEAD_FILES // jobs))]
    elif jobs == cpus and cpus > SCALED_FROM:
        out[f"qfpsum -j {SCALED_FROM}"] = qfpsum(SCALED_FROM)
    if temp == "warm" and tree == "1KB" and jobs == cpus:
        out["limit"] = [FLOOR, "limit", "1KB.txt", str(cpus)]
    return out


def run_once(program, argv, cwd):
    """Seconds of one run of `program`: the limit's own, from its barrier
    to its end; any other's, the whole process."""
    if program == "limit":
        return float(tool(*argv[1:], cwd=cwd).split()[1])
    return timed(argv, cwd)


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
    layout = {t: tool("layout", f"{t}.txt", cwd=data)
              for t in ("1KB", "40KB", "1KBs", "40KBs")}
    for temp in temps:
        # The scattered trees are named with an "s".
        for tree in ("1KB", "40KB") + (("1KBs", "40KBs") if temp == "cold" else ()):
            for jobs in (cpus, 1):
                for walk in (False, True):
                    name = f"{temp} {tree} -j {jobs} {'-r' if walk else 'list'}"
                    argvs = programs(tree, jobs, walk, temp, cpus)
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
                            seconds = run_once(p, argvs[p], data)
                            times[p].append(seconds)
                            lines.append(f"{name}\t{r}\t{p}\t{seconds:.6f}\t{load()}")
                    floors = [p for p in times if p.startswith("floor")]
                    best = min(floors, key=lambda p: statistics.median(times[p]))
                    ratios = [f / q for f, q in zip(times[best], times["qfpsum"])]
                    cells.append({"cell": name, "times": times, "best": best,
                                  "ratios": ratios,
                                  "residency": [min(residency), max(residency)],
                                  "load": [load_start, load()]})
                    print(name, " ".join(f"{x:.3f}" for x in sorted(ratios)), flush=True)
    (raw / "rounds.tsv").write_text("\n".join(lines) + "\n")
    (raw / "cells.json").write_text(json.dumps({
        "seed": seed, "rounds": rounds, "cpus": cpus, "layout": layout,
        "cells": cells}, indent=1))


if __name__ == "__main__":
    main()
