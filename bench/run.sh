#!/usr/bin/env bash
# The one entry point of the benchmarks; every program they run is built by
# the bench preset, and the other scripts and programs of bench/ are its
# helpers. A run puts its tables in their generated sections of
# bench/results.md through bench/results.py (the hand notes around them kept)
# and draws its plots in build/bench-figures/ (bench/*.png are those of the
# run of record, copied there by hand).
# Without a subcommand: whole runs of quickfp against digest tools and
# against the floor program over files from 0 B to 64 GiB, then `many`.
#   one-file  only the first part;
#   many      only the second: qfpsum on many files beside the floors of
#             bench/many_floor.c (bench/many_files.sh);
#   quick     a short check of `many`, its section written into a copy of
#             bench/results.md in build/bench-raw-many/, not the file itself;
#   python    the Python module beside qfpsum (bench/python_bench.py);
#   fair [ROUNDS [SEED]]  the fair benchmark of many files (bench/fair.py):
#             paired rounds against floors that print the same lines, the
#             machine's limit beside;
#   features [ROUNDS]  qfpsum's --audit and --exclude beside plain -r
#             (bench/features.sh, printed only);
#   audit-memory [BUILD_DIR]  the audit's saved list at its bound's hard
#             cases, with a build's tests (bench/audit_memory.sh; build/release
#             unless given; printed only).
# Usage: bench/run.sh [one-file | many | quick | python | fair [ROUNDS [SEED]]
#                      | features [ROUNDS] | audit-memory] [DATA_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
figures=$root/build/bench-figures

build() {
  scripts/deps.sh linux bench
  cmake --preset bench >/dev/null
  cmake --build --preset bench >/dev/null
}

many=1
case ${1:-} in
  one-file | --one-file) many=0 && shift ;;
  many | --many) shift && exec bench/many_files.sh "$@" ;;
  quick | --quick) shift && exec bench/many_files.sh --quick "$@" ;;
  python)
    shift
    build
    raw=$root/build/bench-raw-python
    mkdir -p "$raw"
    /usr/bin/python3 bench/python_bench.py build/bench "${1:-$root/build/bench-data}" >"$raw/python.md"
    python3 bench/results.py python <"$raw/python.md"
    exec cat "$raw/python.md"
    ;;
  fair)
    shift
    build
    data=$root/build/bench-data/fair
    raw=$root/build/bench-raw-fair
    mkdir -p "$data"
    python3 bench/make_tree.py "$data" 1KB 50 1000 1000
    python3 bench/make_tree.py "$data" 40KB 20 1000 40000
    python3 bench/make_tree.py "$data" 1KBs 50 1000 1000 scattered
    python3 bench/make_tree.py "$data" 40KBs 20 1000 40000 scattered
    sync
    python3 bench/fair.py "$raw" "$data" "${1:-7}" ${2:+"$2"}
    python3 bench/fair_report.py "$raw" >"$raw/fair.md"
    python3 bench/results.py fair <"$raw/fair.md"
    exec cat "$raw/fair.md"
    ;;
  features) shift && exec bench/features.sh "$root/build/bench-data" "$@" ;;
  audit-memory) shift && exec bench/audit_memory.sh "$@" ;;
esac

build

data=${1:-$root/build/bench-data}
raw=$root/build/bench-raw
mkdir -p "$data" "$raw"
rm -f "$raw"/*

# Real data up to 1 GiB (made once, then reused), and a sparse 64 GiB file.
make_file() {  # NAME BYTES
  local path=$data/$1
  if [ ! -f "$path" ] || [ "$(stat -c %s "$path")" -ne "$2" ]; then
    head -c "$2" /dev/urandom >"$path"
  fi
}
make_file 0B 0
make_file 40KB 40000
make_file 1MiB 1048576
make_file 1GiB 1073741824
truncate -s 0 "$data/64GiB" && truncate -s 64G "$data/64GiB"
cat "$data/1GiB" "$data/1MiB" "$data/40KB" >/dev/null  # warm the page cache

quickfp=$root/build/bench/quickfp
floor=$root/build/bench/bench/quickfp_floor
sizes=(0B 40KB 1MiB 1GiB 64GiB)
peers=(md5sum cksum xxhsum b3sum)

# Wall time. quickfp and the floor cost well under a millisecond: many runs.
for size in "${sizes[@]}"; do
  file=$data/$size
  hyperfine -N --style none --warmup 50 --runs 1000 \
    --export-json "$raw/wall-own-$size.json" \
    -n quickfp "$quickfp -md5 $file" -n floor "$floor -md5 $file" >/dev/null
  # The digests read the whole file: a 64 GiB run would take minutes each.
  [ "$size" = 64GiB ] && continue
  case $size in 1GiB) runs=(--warmup 1 --runs 5) ;; *) runs=(--warmup 20 --runs 200) ;; esac
  args=()
  for peer in "${peers[@]}"; do args+=(-n "$peer" "$peer $file"); done
  hyperfine -N --style none "${runs[@]}" --export-json "$raw/wall-peers-$size.json" \
    "${args[@]}" >/dev/null
done

# Instructions per run, which machine load does not change.
instructions() {  # NAME SIZE COMMAND...
  local name=$1 size=$2
  shift 2
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk -v n="$name" -v s="$size" '/Collected :/ {print n "\t" s "\t" $NF}' >>"$raw/instructions.tsv"
}
for size in "${sizes[@]}"; do
  file=$data/$size
  instructions quickfp "$size" "$quickfp" -md5 "$file"
  instructions floor "$size" "$floor" -md5 "$file"
  case $size in 1GiB | 64GiB) continue ;; esac  # too slow under valgrind
  for peer in "${peers[@]}"; do instructions "$peer" "$size" "$(command -v "$peer")" "$file"; done
done
instructions true - /bin/true

# System calls per run.
for name in quickfp floor; do
  binary=$quickfp
  [ $name = floor ] && binary=$floor
  for size in "${sizes[@]}"; do
    strace -f -c -o "$raw/strace.out" "$binary" -md5 "$data/$size" >/dev/null
    awk -v n=$name -v s="$size" '$NF == "total" {print n "\t" s "\t" $4}' \
      "$raw/strace.out" >>"$raw/syscalls.tsv"
  done
done

# In-process: where a run's time goes.
"$root/build/bench/bench/quickfp_bench" --benchmark_format=json >"$raw/inprocess.json" 2>/dev/null

# report.py fails when a figure is not reached, after it printed its tables.
status=0
mkdir -p "$figures"
python3 bench/report.py "$raw" "$figures/results.dat" >"$raw/one-file.md" || status=$?
python3 bench/results.py one-file <"$raw/one-file.md"
gnuplot -e "datafile='$figures/results.dat'; figure='$figures/results.png'" bench/plot.gp
cat "$raw/one-file.md"
[ "$many" = 1 ] || exit $status
bench/many_files.sh "$data" || status=$?
exit $status
