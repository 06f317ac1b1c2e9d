#!/usr/bin/env bash
# The one entry point of the benchmarks; every program it runs is built by
# the bench preset. Without a subcommand: whole runs of quickfp against
# digest tools and against the floor program, over files from 0 B to 64 GiB
# (bench/results.md and bench/results.png), then bench/many_files.sh.
#   one-file  only the first part;   many  only the second;
#   quick     a short check of the second (results in build/ only);
#   fair [ROUNDS [SEED]]  the fair benchmark of many files (bench/fair.py):
#             paired rounds against floors that print the same lines, the
#             machine's limit beside; its section of bench/results.md is
#             written by bench/results.py, the hand notes kept.
# Usage: bench/run.sh [one-file | many | quick | fair [ROUNDS [SEED]]] [DATA_DIR]
set -euo pipefail
many=1
case ${1:-} in
  one-file | --one-file) many=0 && shift ;;
  many | --many) shift && exec "$(dirname "$0")/many_files.sh" "$@" ;;
  quick | --quick) shift && exec "$(dirname "$0")/many_files.sh" --quick "$@" ;;
  fair)
    shift
    cd "$(dirname "$0")/.."
    cmake --preset bench >/dev/null
    cmake --build --preset bench >/dev/null
    data=$PWD/build/bench-data/fair
    mkdir -p "$data"
    python3 bench/make_tree.py "$data" 1KB 50 1000 1000
    python3 bench/make_tree.py "$data" 40KB 20 1000 40000
    sync
    python3 bench/fair.py build/bench-raw-fair "$data" "${1:-7}" ${2:+"$2"}
    exec python3 bench/results.py fair build/bench-raw-fair
    ;;
esac
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh linux bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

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

status=0
python3 bench/report.py "$raw" bench/results.md bench/results.dat || status=$?
gnuplot bench/plot.gp
python3 bench/readme.py README.md bench/results.md
sed -n '/^## Many files/q;p' bench/results.md
[ "$many" = 1 ] || exit $status
bench/many_files.sh "$data" || status=$?
exit $status
