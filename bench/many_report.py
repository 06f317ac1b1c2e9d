#!/usr/bin/env python3
"""Turns bench/many_files.sh's raw measurements into the many-files section of
the results (which replaces that section, from its heading to the end, and
keeps what comes before it), the data for its plot, and checks of the figures
qfpsum must reach. Usage: many_report.py RAW RESULTS_MD DATA"""
import json
import os
import pathlib
import statistics
import sys

HEADING = "## Many files in one run"
TREES = {"40KB": "40 KB", "1KB": "1 KB"}
TOOLS = ["floor", "floor -j 1", "xxhsum", "b3sum", "quickfp per file",
         "qfpsum -r", "qfpsum list", "qfpsum -r -j 1", "qfpsum list -j 1"]
MODES = ["-r", "list"]
EMPTY = [10000, 100000, 1000000]
MIB = 1 << 20


def load(raw):
    """Files per second by (tree, tool, 'warm' or 'cold'); the commands."""
    commands, files = {}, {}
    for line in (raw / "commands.tsv").read_text().splitlines():
        key, count, command = line.split("\t")
        commands[key], files[key] = command, int(count)
    warm = {}
    for path in raw.glob("warm-*.json"):  # one a round and a measurement
        for result in json.loads(path.read_text())["results"]:
            warm.setdefault(result["command"], []).extend(result["times"])
    rate = {(key, "warm"): files[key] / statistics.median(times)
            for key, times in warm.items()}
    cold = {}
    if (raw / "cold.tsv").exists():
        for line in (raw / "cold.tsv").read_text().splitlines():
            key, count, micros = line.split("\t")
            cold.setdefault(key, []).append(int(micros) / 1e6)
    for key, seconds in cold.items():
        rate[(key, "cold")] = files[key] / statistics.median(seconds)
    rss = {}
    if (raw / "rss.tsv").exists():
        for line in (raw / "rss.tsv").read_text().splitlines():
            key, kib = line.rsplit("\t", 1)
            rss[key] = int(kib) * 1024
    return commands, rate, rss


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
        """One row a group: its worst case."""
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
            out.append(self.line(group, worst, limit, at_least, holds))
        return out

    def failed(self):
        return sum(row[5] is not True for row in self.rows)


def main():
    raw, results_path, data_path = map(pathlib.Path, sys.argv[1:4])
    commands, rate, rss = load(raw)

    def get(tree, tool, cache="warm"):
        return rate.get((f"{tree}/{tool}", cache))

    figures = Figures()
    for tree, label in TREES.items():
        for mode in MODES:
            q = f"qfpsum {mode}"
            figures.add("warm, all CPUs: files/s ÷ floor's",
                        f"{label}, warm, {q}: files/s ÷ floor's",
                        ratio(get(tree, q), get(tree, "floor")), 0.95, True)
            figures.add("warm, all CPUs: files/s ÷ xxhsum's",
                        f"{label}, warm, {q}: files/s ÷ xxhsum's",
                        ratio(get(tree, q), get(tree, "xxhsum")), 1.2, True)
            figures.add("warm, all CPUs: files/s ÷ quickfp's one process per file",
                        f"{label}, warm, {q}: files/s ÷ quickfp's one process per file",
                        ratio(get(tree, q), get(tree, "quickfp per file")), 200, True)
            figures.add("cold, all CPUs: files/s ÷ floor's",
                        f"{label}, cold, {q}: files/s ÷ floor's",
                        ratio(get(tree, q, "cold"), get(tree, "floor", "cold")), 2, True)
    # The floor reads a list; -r reads the folders as well.
    for mode in ["list", "-r"]:
        for tree, label in TREES.items():
            q = f"qfpsum {mode}"
            figures.add("warm, -j 1: files/s ÷ one-thread floor's"
                        + (", with a list as the floor has" if mode == "list"
                           else ", with -r, which reads the folders too"),
                        f"{label}, warm, {q} -j 1: files/s ÷ one-thread floor's",
                        ratio(get(tree, q + " -j 1"), get(tree, "floor -j 1")), 0.95, True)
    for tree, label in [("40KB", "100,000 files of 40 KB"),
                        ("empty 1000000", "1,000,000 empty files")]:
        for mode in MODES:
            value = rss.get(f"{tree}/qfpsum {mode}")
            figures.add("peak RSS in MiB", f"peak RSS in MiB, {label}, qfpsum {mode}",
                        None if value is None else value / MIB, 64, False)
    slow = "40KB/qfpsum list, output read after 2 s"
    figures.add("peak RSS in MiB", "peak RSS in MiB, 100,000 files of 40 KB, "
                "qfpsum list, output read only after 2 s",
                None if slow not in rss else rss[slow] / MIB, 64, False)

    def per_file(tool, files):  # µs per file, warm
        r = rate.get((f"empty {files}/{tool}", "warm"))
        return None if r is None else 1e6 / r

    for mode in MODES:
        q = f"qfpsum {mode}"
        figures.add("time per file, 1,000,000 ÷ 10,000 empty files",
                    f"time per file, 1,000,000 ÷ 10,000 empty files, {q}",
                    ratio(per_file(q, EMPTY[-1]), per_file(q, EMPTY[0])), 1.2, False)

    jobs = os.cpu_count()
    redone_path = raw / "redone.txt"
    count = len(redone_path.read_text().splitlines()) if redone_path.exists() else 0
    redone = (f"Other work dropped the page cache during {count} warm measurement(s), "
              "taken again." if count else "")
    loads = {when: (raw / f"load-{when}").read_text().strip()
            if (raw / f"load-{when}").exists() else "?" for when in ["start", "end"]}
    out = [HEADING, "",
           f"`bench/many_files.sh` (or `bench/run.sh`, which runs it after the one-file part), "
           f"as root, on {jobs} CPUs. qfpsum beside `bench/many_floor.c` (per file: open, fstat, "
           "one pread of at most 32765 bytes, close and the sums, in T threads that each take a "
           "contiguous chunk of the list, printing nothing per file), `xxhsum` and `b3sum` through "
           "`xargs`, and `quickfp -md5` one process per file (on the first 10,000 files of each "
           "tree). Warm: hyperfine, one run of each tool in turn, in ten rounds (three for quickfp "
           "one process per file and 1,000,000 files) after a round of warm-up, the tools "
           "compared with one another together and in an order shuffled anew each round, median "
           "of the rounds. Cold: `sync; echo 3 > "
           "/proc/sys/vm/drop_caches` before each run, the tools in turn, median of 3 rounds. "
           f"Load averages (1, 5, 15 min) at the start: {loads['start']}; at the end: "
           f"{loads['end']}." + (" " + redone if redone else ""),
           "", "In short (the worst case of both trees, `-r` and a list):", ""]
    out += figures.short()
    out += ["", "Files per second ([plot](many_files.png)):", "",
            "| tool | 40 KB warm | 1 KB warm | 40 KB cold | 1 KB cold |",
            "|---|---:|---:|---:|---:|"]
    for tool in TOOLS:
        cells = [number(get(tree, tool, cache)) for cache in ["warm", "cold"] for tree in TREES]
        out.append(f"| {tool} | " + " | ".join(cells) + " |")
    out += ["", "Time per file in µs, empty files, page cache warm, all CPUs:", "",
            "| tool | " + " | ".join(f"{n:,}" for n in EMPTY) + " | 1,000,000 ÷ 10,000 |",
            "|---|" + "---:|" * (len(EMPTY) + 1)]
    for tool in ["floor", "qfpsum -r", "qfpsum list"]:
        times = [per_file(tool, n) for n in EMPTY]
        out.append(f"| {tool} | " + " | ".join(number(t, 2) for t in times) + " | "
                   + number(ratio(times[-1], times[0]), 2) + " |")
    out += ["", "Peak RSS in MiB (GNU time's %M), page cache warm:", "",
            "| run | MiB |", "|---|---:|"]
    for key, value in rss.items():
        out.append(f"| {key} | {value / MIB:.1f} |")
    out += ["", "Figures:", ""]
    out += figures.table()
    out += ["", "Commands, as run in `build/bench-data/many` with `build/bench` and "
            "`build/bench/bench` on `PATH`:", "", "```"]
    width = max(map(len, commands))
    out += [f"{key:<{width}}  {command}" for key, command in commands.items()]
    out += ["```", ""]

    before = results_path.read_text() if results_path.exists() else ""
    before = before.split(HEADING)[0].rstrip("\n")
    results_path.write_text((before + "\n\n" if before else "") + "\n".join(out))

    with data_path.open("w") as data:
        data.write('tool "40 KB warm" "1 KB warm" "40 KB cold" "1 KB cold"\n')
        for tool in TOOLS:
            cells = [get(tree, tool, cache) for cache in ["warm", "cold"] for tree in TREES]
            data.write(f'"{tool}" ' + " ".join("NaN" if c is None else f"{c:.0f}"
                                               for c in cells) + "\n")
    failed = figures.failed()
    if failed:
        print(f"many_report.py: {failed} figure(s) not reached", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
