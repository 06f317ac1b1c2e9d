#!/usr/bin/env python3
"""Measures how close qfpsum's walk (-r) comes to a list of the same files:
interleaved rounds, in an order shuffled anew each round, of `qfpsum -r` and
`qfpsum --files-from=LIST` at each job count, output discarded; prints the
median seconds of each and the ratio of their rates (list time ÷ -r time).
The tree is one of bench/make_tree.py (NAME and NAME.txt in ROOT).
Usage: walk_ratio.py QFPSUM ROOT NAME ROUNDS JOBS..."""
import os
import random
import statistics
import subprocess
import sys
import time


def main():
    qfpsum, root, name, rounds = sys.argv[1:5]
    jobs = sys.argv[5:]
    runs = {}
    for j in jobs:
        runs[("-r", j)] = [qfpsum, "-j", j, "-r", name]
        runs[("list", j)] = [qfpsum, "-j", j, f"--files-from={name}.txt"]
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
    print(f"load at the end: {os.getloadavg()}")
    print("| -j | list s | -r s | -r ÷ list (rate) |")
    print("|---|---:|---:|---:|")
    for j in jobs:
        listed = statistics.median(times[("list", j)])
        walked = statistics.median(times[("-r", j)])
        print(f"| {j} | {listed:.4f} | {walked:.4f} | {listed / walked:.2f} |")


if __name__ == "__main__":
    main()
