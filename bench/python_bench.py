#!/usr/bin/env python3
"""Benchmarks the Python module beside qfpsum, page cache warm, and prints the
Python section of bench/results.md for bench/results.py to put in place: fingerprint_files over 100,000 files in
all CPUs beside qfpsum --files-from on the same list; one fingerprint() call
beside os.stat on the same file; fingerprint_tree on a LocalCluster of 1, 2
and 4 worker processes beside qfpsum -r; and the scheduler's cost per task.

Usage: /usr/bin/python3 bench/python_bench.py [BUILD_DIR] [DATA_DIR]
(BUILD_DIR: a build with QUICKFP_PYTHON on, build/bench by default.)
"""
import logging
import os
import pathlib
import statistics
import subprocess
import sys
import time
import timeit

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/bench").resolve()
DATA = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else ROOT / "build/bench-data").resolve() / "many"
sys.path.insert(0, str(BUILD / "python"))

import quickfp  # noqa: E402
from quickfp.dask import fingerprint_tree  # noqa: E402

QFPSUM = str(BUILD / "qfpsum")
ROUNDS = 7


def make_trees():
    for name, size in (("40KB", 40000), ("1KB", 1000)):
        subprocess.run([sys.executable, str(ROOT / "bench/make_tree.py"), str(DATA),
                        name, "100", "1000", str(size)], check=True)


def run_qfpsum(*args):
    start = time.perf_counter()
    subprocess.run([QFPSUM, *args], cwd=DATA, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def run_files(names_file):
    start = time.perf_counter()
    names = (DATA / names_file).read_bytes().split(b"\n")[:-1]
    count = 0
    for _ in quickfp.fingerprint_files(names):
        count += 1
    assert count == len(names) == 100000
    return time.perf_counter() - start


def many_files():
    """files/s of fingerprint_files and of qfpsum on the same list, rounds
    taken in turn, medians."""
    rows = []
    os.chdir(DATA)
    for tree in ("40KB", "1KB"):
        run_files(f"{tree}.txt")  # warm
        run_qfpsum(f"--files-from={tree}.txt")
        python, tool = [], []
        for _ in range(ROUNDS):
            python.append(run_files(f"{tree}.txt"))
            tool.append(run_qfpsum(f"--files-from={tree}.txt"))
        rows.append((tree, 100000 / statistics.median(python),
                     100000 / statistics.median(tool)))
    return rows


ONE_ROUNDS = 41
ONE_CALLS = 2000


def c_floor():
    """A program that times the system calls of one fingerprint() made from
    C, stat and their parts (bench/one_call_floor.c, built by the bench
    preset), or None where it is not built."""
    program = ROOT / "build/bench/bench/quickfp_one_call_floor"
    return str(program) if program.exists() else None


def one_call():
    """µs of one fingerprint() call, of one os.stat and of the fingerprint's
    system calls made from Python, on the same file, and of the same calls
    from C: rounds of each in turn (each Python kind first in its turn, C's
    after them), medians; the ratio fingerprint ÷ stat is the median of each
    round's."""
    rows = []
    floor = c_floor()
    for tree in ("40KB", "1KB"):
        path = str(DATA / tree / "d0000" / "f0000")

        def calls():  # the same system calls as the fingerprint's, from Python
            fd = os.open(path, os.O_RDONLY)
            os.fstat(fd)
            os.pread(fd, 32765, 0)
            os.close(fd)

        kinds = [lambda: quickfp.fingerprint(path), lambda: os.stat(path), calls]
        times = [[] for _ in kinds]
        c_times = {}
        for round_ in range(ONE_ROUNDS):
            for k in range(len(kinds)):
                kind = (k + round_) % len(kinds)
                times[kind].append(timeit.timeit(kinds[kind], number=ONE_CALLS)
                                   / ONE_CALLS * 1e6)
            if floor:
                out = subprocess.run([floor, path, "1", str(ONE_CALLS)], capture_output=True,
                                     check=True, text=True).stdout
                for name, value in (line.split() for line in out.splitlines()):
                    c_times.setdefault(name, []).append(float(value))
        ratio = statistics.median(f / s for f, s in zip(times[0], times[1]))
        rows.append((tree, *(statistics.median(t) for t in times), ratio,
                     {name: statistics.median(t) for name, t in c_times.items()}))
    return rows


def noop(x):
    return x


def on_dask():
    """files/s of fingerprint_tree with 1, 2 and 4 worker processes and of
    qfpsum -r on the 1 KB tree; the scheduler's cost per task."""
    import distributed
    rows = []
    cpus = quickfp.available_cpus()
    tool = statistics.median(run_qfpsum("-r", "1KB") for _ in range(3))
    per_task = None
    for workers in (1, 2, 4):
        cluster = distributed.LocalCluster(
            n_workers=workers, threads_per_worker=1, processes=True,
            dashboard_address=None, silence_logs=logging.CRITICAL)
        with cluster, distributed.Client(cluster) as client:
            jobs = max(1, cpus // workers)
            tree = str(DATA / "1KB")
            fingerprint_tree(tree, client, task_files=20000, jobs=jobs)  # warm
            times = []
            for _ in range(3):
                start = time.perf_counter()
                got = fingerprint_tree(tree, client, task_files=20000, jobs=jobs)
                times.append(time.perf_counter() - start)
                assert got.lines.count(b"\n") == 100000
            rows.append((workers, jobs, 100000 / statistics.median(times)))
            if workers == 4:
                client.gather(client.map(noop, range(200), pure=False))
                start = time.perf_counter()
                client.gather(client.map(noop, range(2000), pure=False))
                per_task = (time.perf_counter() - start) / 2000
    return rows, 100000 / tool, per_task


def section(files, calls, dask_rows, tool_tree, per_task):
    out = ["`bench/run.sh python` (bench/python_bench.py), Debian's Python 3.11, page cache warm, on "
           f"{quickfp.available_cpus()} CPUs; the lists and trees of the many-files "
           "section (100,000 files in 100 folders). Rounds in turn with qfpsum, "
           f"medians of {ROUNDS}; fingerprint_files timed in the process, from reading "
           "the list to its last result, which it takes and drops (no interpreter "
           "start, about 20 ms more).",
           "",
           "| figure | measured | limit | holds |",
           "|---|---:|---:|---|"]
    for tree, python, tool in files:
        ratio = python / tool
        out.append(f"| {tree}, warm, all CPUs: fingerprint_files files/s ÷ qfpsum list's "
                   f"| {ratio:.3f} | ≥ 0.8 | {'yes' if ratio >= 0.8 else 'NO'} |")
    for tree, _, _, _, ratio, _ in calls:
        out.append(f"| {tree}: one fingerprint() ÷ one os.stat, same file "
                   f"| {ratio:.3f} | ≤ 2 | {'yes' if ratio <= 2 else 'NO'} |")
    out += ["", "| run | files/s |", "|---|---:|"]
    for tree, python, tool in files:
        out.append(f"| {tree}: fingerprint_files | {python:,.0f} |")
        out.append(f"| {tree}: qfpsum --files-from | {tool:,.0f} |")
    out += ["", f"One call, µs, medians of {ONE_ROUNDS} rounds of {ONE_CALLS:,} calls "
            "each, the kinds in turn (the C rows from bench/one_call_floor.c, a "
            "round of it after each round of Python's):", "",
            "| one call, µs | 40 KB | 1 KB |", "|---|---:|---:|"]

    def row(name, values):
        out.append(f"| {name} | " + " | ".join(
            "—" if v is None else f"{v:.2f}" for v in values) + " |")

    row("quickfp.fingerprint", [r[1] for r in calls])
    row("os.stat", [r[2] for r in calls])
    row("os.open, os.fstat, os.pread of 32765 bytes, os.close", [r[3] for r in calls])
    floors = [r[5] or {} for r in calls]
    for key, name in [
            ("stat", "C: stat"),
            ("open_fstat_pread_close", "C: open, fstat, pread of the window, close"),
            ("open_close", "C, its parts: open and close"),
            ("fstat", "C, its parts: fstat"),
            ("pread_window", "C, its parts: pread of the window"),
            ("open_fstat_ring_read_close", "C: open, fstat, then read and close in one io_uring submission"),
            ("ring_open_read_close", "C: open, read, close in one io_uring submission (no size)")]:
        row(name, [f.get(key) for f in floors])
    floor = [f["open_fstat_pread_close"] / r[2] if f else None for f, r in zip(floors, calls)]
    row("the floor, a ratio: C's four calls ÷ os.stat", floor)
    out += ["", "One fingerprint() is an open, an fstat, a read of up to 32765 bytes "
            "and a close, where os.stat is one call (its path walked once, as the "
            "open walks it). Of the call, the binding's own share is what it costs "
            "beyond the four calls from C: the argument, the GIL let go and taken "
            "back (it waits on the file system without it, as os.stat does), the "
            "sum and the result. The four calls from C alone cost "
            + " and ".join(f"{v:.2f} × os.stat for the {r[0][:-2]} KB file"
                           for v, r in zip(floor, calls) if v is not None)
            + ": the figure can hold only where the kernel's calls are cheap "
            "against Python's own stat, and the 40 KB file's window adds the "
            "copy of 32765 bytes. Fewer calls through io_uring do not pay: "
            "the ring's own cost per request is more than a system call saved, "
            "and io_uring gives no size of a descriptor it opened directly (its "
            "statx takes none), so a ring form that binds the size to the bytes "
            "read keeps the open and fstat and costs more than the four calls."]
    out += ["", "fingerprint_tree on a LocalCluster on this machine, the 1 KB tree, "
            "`task_files=20000`, each worker's tasks in CPUs ÷ workers threads; "
            "medians of 3 after a warm-up:", "",
            "| run | files/s |", "|---|---:|",
            f"| qfpsum -r | {tool_tree:,.0f} |"]
    for workers, jobs, rate in dask_rows:
        out.append(f"| {workers} worker process{'es' if workers > 1 else ''}, "
                   f"-j {jobs} each | {rate:,.0f} |")
    out += ["",
            f"The scheduler's cost per task, 2,000 tasks that do nothing on 4 workers: "
            f"{per_task * 1e3:.2f} ms.",
            "",
            "On one machine the cluster cannot beat qfpsum -r: the same CPUs and "
            "the same file system, plus pickling each task's lines and the walk's "
            "pieces through the scheduler. Its use is many machines on shared "
            "storage, where one client's metadata rate (opens, stats and listings "
            "it gets answered per second by the file server) bounds qfpsum. N "
            "clients should reach about N × that per-client rate, until the "
            "storage's own metadata servers are the limit, less the scheduler's "
            "share: a task of `task_files` entries costs the scheduler about the "
            "figure above, so with 20,000 entries a task the scheduler can hand "
            "out some hundreds of thousands of files per second per millisecond "
            "of overhead, well beyond what a file system serves; the driver's own "
            "writing of lines (one process, in order) is the other bound, "
            "some millions of lines per second."]
    return "\n".join(out) + "\n"


def main():
    make_trees()
    files = many_files()
    calls = one_call()
    dask_rows, tool_tree, per_task = on_dask()
    sys.stdout.write(section(files, calls, dask_rows, tool_tree, per_task))


if __name__ == "__main__":
    main()
