#!/usr/bin/env python3
"""Measures how close qfpsum's walk (-r) comes to a list of the same files:
interleaved rounds, in an order shuffled anew each round, of `qfpsum -r` and
`qfpsum --files-from=LIST` at each job count, output discarded; prints the
median seconds of each and the ratio of their rates (list time ÷ -r time).
QFPSUM is one build, or LABEL=PATH,LABEL=PATH,... to set builds side by
side in the same rounds. The tree is one of bench/make_tree.py (NAME and
NAME.txt in ROOT). Usage: walk_ratio.py QFPSUM ROOT NAME ROUNDS JOBS..."""
import os
import random
import statistics
import subprocess
import sys
import time


def main():
    programs, root, name, rounds = sys.argv[1:5]
    jobs = sys.argv[5:]
    builds = [p.split("=", 1) if "=" in p else ["qfpsum", p]
              for p in programs.split(",")]
    runs = {}
    for label, path in builds:
        path = os.path.abspath(path)
        for j in jobs:
            runs[(label, "-r", j)] = [path, "-j", j, "-r", name]
            runs[(label, "list", j)] = [path, "-j", j, f"--files-from={name}.txt"]
    times = {key: [] for key in runs}
    for key in runs:  # a round of warm-up
        subprocess.run(runs[key], cwd=root, stdout=subprocess.DEVNULL, check=True)
    for _ in range(int(rounds)):
        order = list(runs)
        random.shuffle(order)
        for key in order:
            start = time.perf_counter()
            subprocess.run(runs[key], cwd=root, stdout=subprocess.DEVNULL,
                           check=True)
            times[key].append(time.perf_counter() - start)
    print(f"{rounds} rounds; load at the end: {os.getloadavg()}")
    print("| build | -j | list s | -r s | -r ÷ list (rate) |")
    print("|---|---|---:|---:|---:|")
    for label, _ in builds:
        for j in jobs:
            listed = statistics.median(times[(label, "list", j)])
            walked = statistics.median(times[(label, "-r", j)])
            print(f"| {label} | {j} | {listed:.4f} | {walked:.4f} | "
                  f"{listed / walked:.2f} |")


if __name__ == "__main__":
    main()
