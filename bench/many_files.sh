#!/usr/bin/env bash
# Benchmarks fingerprints of many files in one run: qfpsum beside the floor
# program for many files, xxhsum and b3sum through xargs, and quickfp one
# process per file, on 100,000 files of 40 KB, 100,000 of 1 KB and 1,000,000
# empty ones, page cache warm and cold, and writes the many-files section of
# bench/results.md and bench/many_files.png. Runs as root (it drops the page
# cache). Usage: bench/many_files.sh [DATA_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh linux bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

data=${1:-$root/build/bench-data}/many
raw=$root/build/bench-raw-many
mkdir -p "$data"
rm -rf "$raw"
mkdir -p "$raw"

# Made once, then reused: names relative to $data, in byte order.
python3 bench/make_tree.py "$data" 40KB 100 1000 40000
python3 bench/make_tree.py "$data" 1KB 100 1000 1000
python3 bench/make_tree.py "$data" empty 1000 1000 0
head -n 10000 "$data/empty.txt" >"$data/empty-10000.txt"
head -n 100000 "$data/empty.txt" >"$data/empty-100000.txt"
head -z -n 10000 "$data/40KB.0" >"$data/40KB-10000.0"
head -z -n 10000 "$data/1KB.0" >"$data/1KB-10000.0"

# The commands as recorded read as they would be typed in $data with the
# build's programs on PATH.
export PATH=$root/build/bench:$root/build/bench/bench:$PATH
cd "$data"
jobs=$(nproc)
have_qfpsum=1
[ -x "$root/build/bench/qfpsum" ] || {
  have_qfpsum=0
  echo "many_files.sh: build/bench/qfpsum not built: its figures stay empty" >&2
}
drop_caches=1
{ sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null || {
  drop_caches=0
  echo "many_files.sh: cannot drop the page cache (not root?): no cold runs" >&2
}

# Other work on the machine skews the figures: its load is recorded.
cut -d' ' -f1-3 /proc/loadavg >"$raw/load-start"

# Each measurement: its key (TREE/TOOL), the files it fingerprints, its
# command, and in $groups the group of those compared with one another.
commands=()
groups=()
add() {  # KEY FILES COMMAND
  case $1 in */qfpsum*) [ $have_qfpsum = 1 ] || return 0 ;; esac
  commands+=("$1"$'\t'"$2"$'\t'"$3")
  groups+=("$group")
  printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$raw/commands.tsv"
}
for tree in 40KB 1KB; do
  group="$tree all CPUs"
  add "$tree/floor" 100000 "quickfp_many_floor $tree.txt $jobs"
  add "$tree/qfpsum -r" 100000 "qfpsum -r $tree"
  add "$tree/qfpsum list" 100000 "qfpsum --files-from=$tree.txt"
  # A batch of 1,000 names a process: 100 processes over $jobs slots keep
  # every CPU busy to the end, and the starts cost little beside the work.
  add "$tree/xxhsum" 100000 "xargs -0 -n 1000 -P $jobs xxhsum -q < $tree.0"
  # xargs makes the parallelism; b3sum's own pool of threads in each process
  # only costs its start (2.4 times slower on 40 KB files with it).
  add "$tree/b3sum" 100000 "xargs -0 -n 1000 -P $jobs b3sum --num-threads 1 < $tree.0"
  group="$tree one thread"
  add "$tree/floor -j 1" 100000 "quickfp_many_floor $tree.txt 1"
  add "$tree/qfpsum -r -j 1" 100000 "qfpsum -r -j 1 $tree"
  add "$tree/qfpsum list -j 1" 100000 "qfpsum -j 1 --files-from=$tree.txt"
  group="$tree per file"
  add "$tree/quickfp per file" 10000 "xargs -0 -n 1 -P $jobs quickfp -md5 < $tree-10000.0"
done
# The same program over 10,000, 100,000 and 1,000,000 empty files.
for folders in 10 100 1000; do
  files=$((folders * 1000))
  case $folders in 10) glob='empty/d000?' list=empty-10000.txt ;;
    100) glob='empty/d00??' list=empty-100000.txt ;;
    1000) glob='empty/d0???' list=empty.txt ;; esac
  group="empty $files"
  add "empty $files/floor" $files "quickfp_many_floor $list $jobs"
  add "empty $files/qfpsum -r" $files "qfpsum -r $glob"
  add "empty $files/qfpsum list" $files "qfpsum --files-from=$list"
done

# Page cache cold: a plain loop, the cache dropped before each run, the tools
# taken in turn so that a drift of the machine touches them all alike.
if [ $drop_caches = 1 ]; then
  for round in 1 2 3; do
    for entry in "${commands[@]}"; do
      IFS=$'\t' read -r key files command <<<"$entry"
      case $key in *-j\ 1 | empty*) continue ;; esac  # slow, or no figure
      sync
      echo 3 >/proc/sys/vm/drop_caches
      start=$(date +%s%N)
      bash -c "$command" >/dev/null
      end=$(date +%s%N)
      printf '%s\t%s\t%s\n' "$key" "$files" "$(((end - start) / 1000))" >>"$raw/cold.tsv"
    done
  done
fi

# Page cache warm: hyperfine, one run of each tool in turn, in ten rounds
# (three for the slow ones) after one of warm-up: the machine drifts within
# seconds, by half at times, and runs taken side by side see the same
# drift. The tools compared with one another run together, in an order
# shuffled anew each round: the first run after a busy one goes faster.
# A run during which other work dropped the page cache is taken again.
warm_up() {
  xargs -0 cat <40KB.0 >/dev/null
  xargs -0 cat <1KB.0 >/dev/null
  quickfp_many_floor empty.txt "$jobs" >/dev/null
}
drops() { awk '$1 == "drop_pagecache" {print $2}' /proc/vmstat; }
in_group() {  # GROUP ROUND: the indices of its commands, shuffled
  for i in "${!commands[@]}"; do
    [ "${groups[$i]}" = "$1" ] && echo "$i"
  done | shuf --random-source=<(yes "$2")
}
warm_up
for round in $(seq 0 10); do
  while IFS= read -r group <&3; do
    for i in $(in_group "$group" "$round"); do
      IFS=$'\t' read -r key files command <<<"${commands[$i]}"
      case $key in
        *"quickfp per file" | "empty 1000000"*)
          [ "$round" -ge 1 ] && [ "$round" -le 3 ] || continue ;;
      esac
      out=$raw/warm-$round-${key//[\/ ]/_}.json
      [ "$round" = 0 ] && out=/dev/null
      for attempt in 1 2 3; do
        before=$(drops)
        hyperfine --style none --runs 1 -n "$key" --export-json "$out" "$command" >/dev/null
        [ "$(drops)" = "$before" ] && break
        printf '%s\n' "$key" >>"$raw/redone.txt"
        warm_up
      done
    done
  done 3< <(printf '%s\n' "${groups[@]}" | uniq)
done

# Peak memory (GNU time's %M, in KiB), page cache warm.
peak() {  # KEY COMMAND
  /usr/bin/time -f "$1"$'\t%M' -a -o "$raw/rss.tsv" bash -c "$2" >/dev/null
}
peak "40KB/floor" "quickfp_many_floor 40KB.txt $jobs"
peak "empty 1000000/floor" "quickfp_many_floor empty.txt $jobs"
if [ $have_qfpsum = 1 ]; then
  peak "40KB/qfpsum -r" "qfpsum -r 40KB"
  peak "40KB/qfpsum list" "qfpsum --files-from=40KB.txt"
  peak "empty 1000000/qfpsum -r" "qfpsum -r empty"
  peak "empty 1000000/qfpsum list" "qfpsum --files-from=empty.txt"
  # Output that waits: nothing reads the pipe for the first 2 seconds.
  /usr/bin/time -f $'40KB/qfpsum list, output read after 2 s\t%M' -a -o "$raw/rss.tsv" \
    qfpsum --files-from=40KB.txt | { sleep 2; cat >/dev/null; }
fi

cut -d' ' -f1-3 /proc/loadavg >"$raw/load-end"

cd "$root"
status=0
python3 bench/many_report.py "$raw" bench/results.md bench/many_files.dat || status=$?
gnuplot bench/many_files.gp
python3 bench/readme.py README.md bench/results.md
sed -n '/^## Many files/,$p' bench/results.md
exit $status
