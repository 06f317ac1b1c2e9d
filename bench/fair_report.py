#!/usr/bin/env python3
"""Turns bench/fair.py's rounds (RAW/cells.json) into the tables of the fair
benchmark, printed for bench/results.py to put in bench/results.md.
Usage: fair_report.py RAW"""
import json
import pathlib
import statistics
import sys


def fair_tables(raw):
    """The section's text from the rounds in RAW."""
    data = json.loads((raw / "cells.json").read_text())
    cpus = data["cpus"]
    out = [
        f"Seed {data['seed']}, {data['rounds']} paired rounds a cell, "
        f"{cpus} CPUs. Ratio: the floor's seconds ÷ qfpsum's in the same "
        "round (above 1: qfpsum faster); spread: lowest, median, highest.",
        "",
        "Layout on the disk (share of files that start where the one before "
        "ends, FIEMAP; files mapped): "
        + ", ".join(f"{t} {v}" for t, v in data["layout"].items()) + ".",
        "",
        "| cell | qfpsum files/s | floor files/s | ratio low | median | high "
        "| resident | load at start → end |",
        "|---|---:|---:|---:|---:|---:|---|---|",
    ]
    for cell in data["cells"]:
        files = 50000 if " 1KB " in cell["cell"] else 20000
        q = files / statistics.median(cell["times"]["qfpsum"])
        f = files / statistics.median(cell["times"]["floor"])
        r = sorted(cell["ratios"])
        res = cell["residency"]
        out.append(
            f"| {cell['cell']} | {q:,.0f} | {f:,.0f} | {r[0]:.3f} "
            f"| {statistics.median(r):.3f} | {r[-1]:.3f} "
            f"| {res[0]:.2f}–{res[1]:.2f} | {cell['load'][0]} → {cell['load'][1]} |")
    limit = sorted(data["limit"])
    out += [
        "",
        f"The machine's limit (warm 1 KB list, one pinned thread a CPU, timed "
        f"from a barrier, no lines): median {statistics.median(limit):,.0f} "
        f"files/s (lowest {limit[0]:,.0f}, highest {limit[-1]:,.0f}).",
    ]
    return "\n".join(out)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print(fair_tables(pathlib.Path(sys.argv[1])))


if __name__ == "__main__":
    main()
