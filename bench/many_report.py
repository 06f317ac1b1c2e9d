#!/usr/bin/env python3
"""Turns bench/many_measure.py's runs into the tables of the many-files
benchmark and the checks of the figures qfpsum must reach, printed for
bench/results.py to put in bench/results.md, and the data for its plot
(bench/many_files.gp). Usage: many_report.py RAW DATA"""
import json
import os
import pathlib
import statistics
import sys

TREES = {"1KB": "1 KB", "40KB": "40 KB"}
FLOORS = ["floor shared", "floor own", "floor openat", "floor ring"]
QFPSUM = ["qfpsum list", "qfpsum -r"]
CACHES = ["warm", "cold"]
THREADS = ["all CPUs", "one thread"]
EMPTY = [10000, 100000, 1000000]
MIB = 1 << 20
LIMIT = 0.95


def regime_names():
    return [f"{c} {t} {n}" for c in CACHES for t in TREES for n in THREADS]


def label(regime):
    cache, tree, threads = regime.split(" ", 2)
    return f"{cache} {TREES[tree]}, {threads}"


def load(raw):
    """Files per second (median of the rounds), the spread of the rounds,
    peak RSS in bytes (the largest of a key's runs), the runs that failed,
    and the commands."""
    seconds, files, rss, failed = {}, {}, {}, []
    for line in (raw / "runs.jsonl").read_text().splitlines():
        run = json.loads(line)
        key = run["key"]
        if run["status"] != 0:
            failed.append(f"{key} (round {run['round']}, status {run['status']})")
            continue
        files[key] = run["files"]
        rss[key] = max(rss.get(key, 0), run["rss_kib"] * 1024)
        if run["phase"] != "memory":
            seconds.setdefault(key, []).append(run["seconds"])
    rate = {key: files[key] / statistics.median(times) for key, times in seconds.items()}
    spread = {key: (files[key] / max(times), files[key] / min(times), len(times))
              for key, times in seconds.items()}
    commands = {}
    for line in (raw / "commands.tsv").read_text().splitlines():
        key, _, command = line.split("\t")
        commands[key] = command
    return rate, spread, rss, failed, commands


def number(value, digits=0):
    return "—" if value is None else f"{value:,.{digits}f}"


def ratio(a, b):
    return a / b if a is not None and b else None


class Figures:
    """Rows of figure, measured value, limit, and whether it holds."""

    def __init__(self):
        self.rows = []

    def add(self, group, name, value, limit, at_least):
        holds = None if value is None else (value >= limit if at_least else value <= limit)
        self.rows.append((group, name, value, limit, at_least, holds))

    @staticmethod
    def line(name, value, limit, at_least, holds):
        # Three places where a ratio meets its limit: 0.948 must not read 0.95.
        shown = ("not measured" if value is None
                 else f"{value:,.3f}" if value < 10 else f"{value:,.2f}")
        sign = "≥" if at_least else "≤"
        verdict = {True: "yes", False: "NO", None: "NO (not measured)"}[holds]
        return f"| {name} | {shown} | {sign} {limit:g} | {verdict} |"

    def table(self):
        out = ["| figure | measured | limit | holds |", "|---|---:|---:|---|"]
        out += [self.line(*row[1:]) for row in self.rows]
        return out

    def short(self):
        """One row a group: its worst case, and how many of its rows hold."""
        out = ["| figure (worst case) | measured | limit | holds |", "|---|---:|---:|---|"]
        groups = {}
        for row in self.rows:
            groups.setdefault(row[0], []).append(row)
        for group, rows in groups.items():
            _, _, _, limit, at_least, _ = rows[0]
            values = [r[2] for r in rows]
            if None in values:
                worst = None
            else:
                worst = min(values) if at_least else max(values)
            holds = all(r[5] for r in rows) if worst is not None else None
            held = sum(r[5] is True for r in rows)
            name = group if len(rows) == 1 else f"{group} ({held} of {len(rows)} hold)"
            out.append(self.line(name, worst, limit, at_least, holds))
        return out

    def failed(self):
        return sum(row[5] is not True for row in self.rows)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    raw, data_path = map(pathlib.Path, sys.argv[1:3])
    rate, spread, rss, failed_runs, commands = load(raw)
    regimes = [r for r in regime_names() if f"{r}/qfpsum list" in rate or f"{r}/floor own" in rate]

    def best_floor(regime):
        rates = [(rate[f"{regime}/{f}"], f) for f in FLOORS if f"{regime}/{f}" in rate]
        return max(rates) if rates else (None, None)

    figures = Figures()
    cells = ["| regime | best floor | its files/s | qfpsum list | qfpsum -r "
             "| list ÷ shared-table floor | -r ÷ shared-table floor |",
             "|---|---|---:|---:|---:|---:|---:|"]
    for regime in regimes:
        best, name = best_floor(regime)
        row = [label(regime), name or "—", number(best)]
        shared = rate.get(f"{regime}/floor shared")
        for q in QFPSUM:
            value = ratio(rate.get(f"{regime}/{q}"), best)
            row.append(number(value, 3))
            figures.add("files/s ÷ the best floor's in each regime",
                        f"{label(regime)}, {q}: files/s ÷ the best floor's", value, LIMIT, True)
        row += [number(ratio(rate.get(f"{regime}/{q}"), shared), 3) for q in QFPSUM]
        cells.append("| " + " | ".join(row) + " |")
    for tree, tree_label in TREES.items():
        regime = f"warm {tree} one thread"
        for q in QFPSUM:
            figures.add("warm, -j 2 ÷ -j 1 files/s", f"{tree_label}, warm, {q}: -j 2 ÷ -j 1",
                        ratio(rate.get(f"{regime}/{q} -j 2"), rate.get(f"{regime}/{q}")),
                        1.8, True)
    for tree, tree_label in TREES.items():
        regime = f"warm {tree} all CPUs"
        for q in QFPSUM:
            figures.add("warm, all CPUs: files/s ÷ xxhsum's",
                        f"{tree_label}, warm, {q}: files/s ÷ xxhsum's",
                        ratio(rate.get(f"{regime}/{q}"), rate.get(f"{regime}/xxhsum")), 1.2, True)
            if f"per file {tree}/quickfp" in rate:
                figures.add("warm, all CPUs: files/s ÷ quickfp's one process per file",
                            f"{tree_label}, warm, {q}: files/s ÷ quickfp's one process per file",
                            ratio(rate.get(f"{regime}/{q}"), rate[f"per file {tree}/quickfp"]),
                            200, True)
    memory = [key for key in rss if key.startswith("rss/")]
    for key in memory:
        figures.add("peak RSS in MiB", f"peak RSS in MiB, {key[4:]}", rss[key] / MIB, 64, False)

    def per_file(tool, files):  # µs per file, warm
        r = rate.get(f"empty {files}/{tool}")
        return None if r is None else 1e6 / r

    if any(f"empty {EMPTY[0]}/{q}" in rate for q in QFPSUM):
        for q in QFPSUM:
            figures.add("time per file, 1,000,000 ÷ 10,000 empty files",
                        f"time per file, 1,000,000 ÷ 10,000 empty files, {q}",
                        ratio(per_file(q, EMPTY[-1]), per_file(q, EMPTY[0])), 1.2, False)

    jobs = len(os.sched_getaffinity(0))
    redone_path = raw / "redone.txt"
    count = len(redone_path.read_text().splitlines()) if redone_path.exists() else 0
    loads = {when: (raw / f"load-{when}").read_text().strip()
             if (raw / f"load-{when}").exists() else "?" for when in ["start", "end"]}
    rounds = {phase: max((n for k, (_, _, n) in spread.items() if k.startswith(phase)),
                         default=0) for phase in CACHES}
    out = [f"`bench/run.sh many` (or `bench/run.sh`, which runs it after the one-file part), "
           f"as root, on {jobs} CPUs, over 50,000 files of 1 KB and 20,000 of 40 KB in folders "
           "of 1,000. qfpsum beside the floors of `bench/many_floor.c`: per file an open, its "
           "size, one read of at most 32765 bytes, a close and the sums, in T threads that each "
           "take a contiguous chunk of the list, printing nothing per file. `shared`: open by "
           "whole path, `fstat`, `pread`, one descriptor table for all threads; `own`: the same, "
           "each thread with a table of its own (`close_range(CLOSE_RANGE_UNSHARE)`); `openat`: "
           "a table of its own, each folder opened once and `openat` in it; `ring`: a table of "
           "its own, `statx` in the folder, then io_uring `OPENAT` into a fixed slot, `READ` on "
           "it and `CLOSE`, linked, 32 files a submission. Each regime's reference is its best "
           "floor. The floors read a list; with `-r` qfpsum reads the folders too. Rounds are "
           f"interleaved: each takes every regime and every tool once, in an order shuffled "
           f"anew; {rounds['warm']} warm rounds after one of warm-up, then {rounds['cold']} cold "
           "ones, each cold run after its files' pages were dropped (`POSIX_FADV_DONTNEED`, "
           "the folders still cached); medians of the rounds. Peak RSS is `wait4`'s "
           f"`ru_maxrss`. Load averages (1, 5, 15 min) at the start: {loads['start']}; at the "
           f"end: {loads['end']}."
           + (f" Other work dropped the page cache during {count} warm run(s), taken again."
              if count else "")
           + (" Runs that failed: " + "; ".join(failed_runs) + "." if failed_runs else ""),
           "", "In short (the worst case of each figure):", ""]
    out += figures.short()
    out += ["", "qfpsum's files/s ÷ the best floor's, each regime (a run draws its plot "
            "in `build/bench-figures/many_files.png`):", ""]
    out += cells
    tools = FLOORS + QFPSUM + ["qfpsum list -j 2", "qfpsum -r -j 2", "xxhsum", "b3sum"]
    out += ["", "Files per second, median of the rounds (the slowest and fastest round "
            "in the next table):", "",
            "| regime | " + " | ".join(tools) + " |", "|---|" + "---:|" * len(tools)]
    for regime in regimes:
        out.append(f"| {label(regime)} | "
                   + " | ".join(number(rate.get(f"{regime}/{t}")) for t in tools) + " |")
    out += ["", "Spread of the rounds, files/s, slowest to fastest:", "",
            "| regime | " + " | ".join(FLOORS + QFPSUM) + " |",
            "|---|" + "---:|" * (len(FLOORS) + len(QFPSUM))]
    for regime in regimes:
        row = []
        for t in FLOORS + QFPSUM:
            s = spread.get(f"{regime}/{t}")
            row.append("—" if s is None else f"{s[0] / 1e3:,.0f}k to {s[1] / 1e3:,.0f}k")
        out.append(f"| {label(regime)} | " + " | ".join(row) + " |")
    if any(f"per file {t}/quickfp" in rate for t in TREES):
        out += ["", "quickfp one process per file (the first 10,000 files of each tree, "
                "through `xargs -P`), warm, files/s: "
                + ", ".join(f"{lab} {number(rate.get(f'per file {t}/quickfp'))}"
                            for t, lab in TREES.items()) + "."]
    if any(f"empty {EMPTY[0]}/{q}" in rate for q in QFPSUM):
        out += ["", "Time per file in µs, empty files in folders of 1,000, page cache warm, "
                "all CPUs:", "",
                "| tool | " + " | ".join(f"{n:,}" for n in EMPTY) + " | 1,000,000 ÷ 10,000 |",
                "|---|" + "---:|" * (len(EMPTY) + 1)]
        for tool in ["floor own"] + QFPSUM:
            times = [per_file(tool, n) for n in EMPTY]
            out.append(f"| {tool} | " + " | ".join(number(t, 2) for t in times) + " | "
                       + number(ratio(times[-1], times[0]), 2) + " |")
    out += ["", "Peak RSS in MiB, page cache warm:", "", "| run | MiB |", "|---|---:|"]
    for key in memory:
        out.append(f"| {key[4:]} | {rss[key] / MIB:.1f} |")
    out += ["", "Figures:", ""]
    out += figures.table()
    out += ["", "Commands, as run in `build/bench-data/regimes` with `build/bench/bench` and "
            "`build/bench` on `PATH` "
            "(each regime's label before the slash):", "", "```"]
    width = max(map(len, commands))
    out += [f"{key:<{width}}  {command}" for key, command in commands.items()]
    out += ["```"]
    print("\n".join(out))

    with data_path.open("w") as data:
        data.write("regime " + " ".join(f'"{t}"' for t in FLOORS + QFPSUM) + "\n")
        for regime in regimes:
            values = [rate.get(f"{regime}/{t}") for t in FLOORS + QFPSUM]
            data.write(f'"{label(regime)}" ' + " ".join(
                "NaN" if v is None else f"{v:.0f}" for v in values) + "\n")
    failed = figures.failed() + len(failed_runs)
    if failed:
        print(f"many_report.py: {failed} figure(s) not reached or run(s) failed",
              file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
