#!/usr/bin/env bash
# bench/run.sh's helper for `many` and `quick`. Benchmarks fingerprints of many files in one run: qfpsum beside the floors
# of bench/many_floor.c (a descriptor table shared by the threads or one of
# each thread's own, open by path or openat in the folder, io_uring), xxhsum
# and b3sum through xargs, and quickfp one process per file, on 50,000 files
# of 1 KB and 20,000 of 40 KB in folders of 1,000, page cache warm and cold,
# all CPUs and one thread; 10,000 to 1,000,000 empty files; and peak memory.
# Writes the many section of bench/results.md (through bench/results.py)
# and build/bench-figures/many_files.png. Runs as root (it drops pages from
# the page cache). --quick: three rounds, no empty files, no process per
# file, no 10,000,000 names (a check, not figures to keep: the section is
# written into a copy of bench/results.md in build/bench-raw-many/).
# Usage: bench/many_files.sh [--quick] [DATA_DIR]
set -euo pipefail
quick=0
[ "${1:-}" = --quick ] && quick=1 && shift
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh linux bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

# Apart from the trees of 100 folders that bench/python_bench.py keeps in
# many/: each would make the other's anew.
data=${1:-$root/build/bench-data}/regimes
raw=$root/build/bench-raw-many
mkdir -p "$data"
rm -rf "$raw"
mkdir -p "$raw"

# Made once, then reused: names relative to $data, in byte order.
python3 bench/make_tree.py "$data" 40KB 20 1000 40000
python3 bench/make_tree.py "$data" 1KB 50 1000 1000
python3 bench/make_tree.py "$data" flat 1 1000000 0
head -z -n 10000 "$data/40KB.0" >"$data/40KB-10000.0"
head -z -n 10000 "$data/1KB.0" >"$data/1KB-10000.0"
if [ $quick = 0 ]; then
  python3 bench/make_tree.py "$data" empty 1000 1000 0
  head -n 10000 "$data/empty.txt" >"$data/empty-10000.txt"
  head -n 100000 "$data/empty.txt" >"$data/empty-100000.txt"
  cp "$data/empty.txt" "$data/empty-1000000.txt"
  [ -s "$data/names-10000000.txt" ] ||
    for _ in $(seq 10); do cat "$data/flat.txt"; done >"$data/names-10000000.txt"
fi
sync

[ -x "$root/build/bench/qfpsum" ] || {
  echo "many_files.sh: build/bench/qfpsum not built" >&2
  exit 1
}
# The commands as recorded read as they would be typed in $data with the
# build's programs on PATH.
export PATH=$root/build/bench/bench:$root/build/bench:$PATH
cut -d' ' -f1-3 /proc/loadavg >"$raw/load-start"
if [ $quick = 1 ]; then
  python3 bench/many_measure.py "$raw" "$data" 3 3 --quick
else
  python3 bench/many_measure.py "$raw" "$data" 21 11
fi
cut -d' ' -f1-3 /proc/loadavg >"$raw/load-end"

# many_report.py fails when a figure is not reached, after it printed its
# tables.
status=0
figures=$root/build/bench-figures
results=bench/results.md
if [ $quick = 1 ]; then
  figures=$raw
  results=$raw/results.md
  cp bench/results.md "$results"
fi
mkdir -p "$figures"
python3 bench/many_report.py "$raw" "$figures/many_files.dat" >"$raw/many.md" || status=$?
python3 bench/results.py many "$results" <"$raw/many.md"
gnuplot -e "datafile='$figures/many_files.dat'; figure='$figures/many_files.png'" bench/many_files.gp
cat "$raw/many.md"
exit $status
