#!/usr/bin/env python3
"""Turns bench/fair.py's rounds (RAW/cells.json) into the tables of the fair
benchmark, printed for bench/results.py to put in bench/results.md.
Usage: fair_report.py RAW"""
import json
import pathlib
import statistics
import sys

# What the fair run is held to: each cell against its best floor, warm 1 KB
# at all CPUs against the machine's limit, and the rise from -j 8.
LEAST_FLOOR_RATIO = 0.95
LEAST_LIMIT_RATIO = {"list": 0.8, "-r": 0.75}


def files_of(cell):
    return 50000 if "1KB" in cell.split()[1] else 20000


def spread(values):
    v = sorted(values)
    return f"{v[0]:.3f} | {statistics.median(v):.3f} | {v[-1]:.3f}"


def fair_tables(raw):
    """The section's text from the rounds in RAW."""
    data = json.loads((raw / "cells.json").read_text())
    cpus = data["cpus"]
    layout = data["layout"]
    out = [
        f"Seed {data['seed']}, {data['rounds']} paired rounds a cell, "
        f"{cpus} CPUs. Ratio: the best floor's seconds ÷ qfpsum's in the same "
        "round (above 1: qfpsum faster); spread: lowest, median, highest. "
        "`floor`: the plain floor, one file at a time a thread; `floor "
        "ahead`: each thread opens its next files and asks for their first "
        "bytes before it reads one (about 128 files in flight in all). Trees "
        "named with an `s` were written in a shuffled order.",
        "",
        "Layout on the disk (share of files that start where the one before "
        "ends, FIEMAP; files mapped): "
        + ", ".join(f"{t} {v}" for t, v in layout.items()) + ".",
        "",
        "| cell | qfpsum files/s | best floor | its files/s | ratio low "
        "| median | high | resident | load at start → end |",
        "|---|---:|---|---:|---:|---:|---:|---|---|",
    ]
    short = []
    for cell in data["cells"]:
        files = files_of(cell["cell"])
        times = cell["times"]
        best = cell.get("best", "floor")
        q = files / statistics.median(times["qfpsum"])
        f = files / statistics.median(times[best])
        res = cell["residency"]
        if statistics.median(cell["ratios"]) < LEAST_FLOOR_RATIO:
            short.append(cell["cell"])
        out.append(
            f"| {cell['cell']} | {q:,.0f} | {best} | {f:,.0f} "
            f"| {spread(cell['ratios'])} "
            f"| {res[0]:.2f}–{res[1]:.2f} | {cell['load'][0]} → {cell['load'][1]} |")
    out += ["", f"Cells below {LEAST_FLOOR_RATIO} of their best floor: "
            + (", ".join(short) if short else "none") + "."]
    scaled = [c for c in data["cells"]
              if any(p.startswith("qfpsum -j ") for p in c["times"])]
    if scaled:
        out += ["", "The rise to all CPUs, warm: qfpsum's files/s at "
                f"-j {cpus} ÷ at -j 8, paired rounds.", "",
                "| cell | -j 8 files/s | ratio low | median | high |",
                "|---|---:|---:|---:|---:|"]
        for cell in scaled:
            (other,) = [p for p in cell["times"] if p.startswith("qfpsum -j ")]
            rises = [a / b for a, b in zip(cell["times"][other],
                                           cell["times"]["qfpsum"])]
            lower = files_of(cell["cell"]) / statistics.median(cell["times"][other])
            out.append(f"| {cell['cell']} | {lower:,.0f} | {spread(rises)} |")
    paired = [c for c in data["cells"] if "limit" in c["times"]]
    if paired:
        limit = [50000 / t for c in paired for t in c["times"]["limit"]]
        out += [
            "",
            f"The machine's limit (warm 1 KB list, one pinned thread a CPU, "
            f"timed from a barrier, no lines, no process start or end), run in "
            f"every round of these cells: median {statistics.median(limit):,.0f} "
            f"files/s (lowest {min(limit):,.0f}, highest {max(limit):,.0f}). "
            "qfpsum's files/s (whole runs) ÷ the limit's, paired rounds:",
            "",
            "| cell | qfpsum files/s | held to | ratio low | median | high |",
            "|---|---:|---:|---:|---:|---:|",
        ]
        for cell in paired:
            times = cell["times"]
            kind = cell["cell"].split()[-1]
            rate = files_of(cell["cell"]) / statistics.median(times["qfpsum"])
            shares = [lim / q for lim, q in zip(times["limit"], times["qfpsum"])]
            out.append(f"| {cell['cell']} | {rate:,.0f} "
                       f"| {LEAST_LIMIT_RATIO[kind]} | {spread(shares)} |")
    return "\n".join(out)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print(fair_tables(pathlib.Path(sys.argv[1])))


if __name__ == "__main__":
    main()
