#!/usr/bin/env python3
"""Turns the one-file benchmark's raw measurements into its tables and the
checks of the figures quickfp must reach, printed for bench/results.py to
put in bench/results.md, and the data for its plot (bench/plot.gp).
Usage: report.py RAW DATA"""
import json
import pathlib
import sys

SIZES = ["0B", "40KB", "1MiB", "1GiB", "64GiB"]
BYTES = {"0B": 0, "40KB": 40000, "1MiB": 1 << 20, "1GiB": 1 << 30, "64GiB": 64 << 30}
TOOLS = ["quickfp", "floor", "md5sum", "cksum", "xxhsum", "b3sum"]


def load_wall(raw):
    wall = {}
    for path in sorted(raw.glob("wall-*.json")):
        size = path.stem.split("-", 2)[2]
        for result in json.loads(path.read_text())["results"]:
            wall[(result["command"], size)] = result["median"]
    return wall


def load_tsv(path):
    table = {}
    if path.exists():
        for line in path.read_text().splitlines():
            name, size, value = line.split("\t")
            table[(name, size)] = int(value)
    return table


def ms(seconds):
    return f"{seconds * 1e3:.3f}" if seconds is not None else "—"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    raw, data_path = map(pathlib.Path, sys.argv[1:3])
    wall = load_wall(raw)
    ins = load_tsv(raw / "instructions.tsv")
    calls = load_tsv(raw / "syscalls.tsv")
    out = []

    out.append("Wall time per run, median in ms (hyperfine, page cache warm):\n")
    out.append("| tool | " + " | ".join(SIZES) + " |")
    out.append("|---|" + "---:|" * len(SIZES))
    for tool in TOOLS:
        out.append(f"| {tool} | " + " | ".join(ms(wall.get((tool, s))) for s in SIZES) + " |")
    out.append("")
    out.append("quickfp's wall time as a ratio:\n")
    out.append("| against | " + " | ".join(SIZES) + " |")
    out.append("|---|" + "---:|" * len(SIZES))
    for other in ["floor", "md5sum", "xxhsum", "b3sum"]:
        cells = []
        for s in SIZES:
            q, o = wall.get(("quickfp", s)), wall.get((other, s))
            cells.append(f"{q / o:.4f}" if q and o else "—")
        out.append(f"| {other} | " + " | ".join(cells) + " |")
    out.append("")
    out.append("Instructions per run (callgrind; /bin/true: "
               f"{ins.get(('true', '-'), 0):,}):\n")
    out.append("| tool | " + " | ".join(SIZES) + " |")
    out.append("|---|" + "---:|" * len(SIZES))
    for tool in TOOLS:
        cells = [f"{ins[(tool, s)]:,}" if (tool, s) in ins else "—" for s in SIZES]
        out.append(f"| {tool} | " + " | ".join(cells) + " |")
    out.append("")
    out.append("System calls per run (strace -c):\n")
    out.append("| tool | " + " | ".join(SIZES) + " |")
    out.append("|---|" + "---:|" * len(SIZES))
    for tool in ["quickfp", "floor"]:
        out.append(f"| {tool} | " + " | ".join(str(calls.get((tool, s), "—")) for s in SIZES) + " |")
    out.append("")

    q40, f40 = ins[("quickfp", "40KB")], ins[("floor", "40KB")]
    true = ins[("true", "-")]
    checks = [
        ("instructions / floor's (40 KB)", q40 / f40, 1.05),
        ("instructions / /bin/true's (40 KB)", q40 / true, 0.8),
        ("system calls - floor's (40 KB)",
         calls[("quickfp", "40KB")] - calls[("floor", "40KB")], 3),
        ("instructions 64 GiB / 40 KB, distance from 1",
         abs(ins[("quickfp", "64GiB")] / q40 - 1), 0.02),
        ("wall time / floor's (40 KB)",
         wall[("quickfp", "40KB")] / wall[("floor", "40KB")], 1.1),
        ("wall time / md5sum's (40 KB)",
         wall[("quickfp", "40KB")] / wall[("md5sum", "40KB")], 0.8),
        ("wall time / md5sum's (1 GiB)",
         wall[("quickfp", "1GiB")] / wall[("md5sum", "1GiB")], 0.01),
    ]
    out.append("Figures:\n")
    out.append("| figure | measured | at most | holds |")
    out.append("|---|---:|---:|---|")
    failed = 0
    for name, value, limit in checks:
        ok = value <= limit
        failed += not ok
        shown = f"{value:.4f}" if isinstance(value, float) else str(value)
        out.append(f"| {name} | {shown} | {limit} | {'yes' if ok else 'NO'} |")
    out.append("")

    inprocess = raw / "inprocess.json"
    if inprocess.exists():
        out.append("In-process (Google Benchmark):\n")
        out.append("| benchmark | time per call (ns) |")
        out.append("|---|---:|")
        for b in json.loads(inprocess.read_text())["benchmarks"]:
            out.append(f"| {b['name']} | {b['real_time']:.0f} |")
        out.append("")

    print("\n".join(out))
    # A header and one line per size for gnuplot: 0 B stands at 1 on the log axis.
    with data_path.open("w") as data:
        data.write("bytes " + " ".join(TOOLS) + "\n")
        for s in SIZES:
            cells = [f"{wall[(t, s)] * 1e3:.6f}" if (t, s) in wall else "NaN" for t in TOOLS]
            data.write(f"{max(BYTES[s], 1)} " + " ".join(cells) + "\n")
    if failed:
        print(f"report.py: {failed} figure(s) not reached", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
