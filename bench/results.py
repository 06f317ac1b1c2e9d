#!/usr/bin/env python3
"""The writer of bench/results.md's generated sections. A section sits
between "<!-- begin NAME -->" and "<!-- end NAME -->" and is replaced whole;
everything outside the markers is hand notes and stays as written. A
section not there yet is added at the end.
Usage: results.py fair RAW [RESULTS]   (the fair benchmark's tables)"""
import json
import pathlib
import statistics
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def write_section(path, name, text):
    """Puts `text` as the generated section `name` of the file at `path`."""
    begin, end = f"<!-- begin {name} -->", f"<!-- end {name} -->"
    old = path.read_text() if path.exists() else ""
    block = f"{begin}\n{text.rstrip()}\n{end}"
    if begin in old and end in old:
        head, rest = old.split(begin, 1)
        new = head + block + rest.split(end, 1)[1]
    else:
        new = (old.rstrip() + "\n\n" if old.strip() else "") + block + "\n"
    path.write_text(new)


def fair_tables(raw):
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
    if len(sys.argv) < 3 or sys.argv[1] != "fair":
        sys.exit(__doc__)
    raw = pathlib.Path(sys.argv[2])
    results = pathlib.Path(sys.argv[3]) if len(sys.argv) > 3 else ROOT / "bench/results.md"
    write_section(results, "fair", fair_tables(raw))


if __name__ == "__main__":
    main()
