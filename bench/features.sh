#!/usr/bin/env bash
# Times qfpsum's --audit and --exclude beside plain -r on the same warm tree
# of 100,000 files of 1 KB: the audit of the tree against its own list, and
# a walk with ten patterns that match nothing. Prints the best and the
# median files/s of each and their ratios to plain -r; the runs of a round
# come in an order shuffled anew each round.
# Usage: bench/features.sh [DATA_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
data=${1:-$root/build/bench-data}
rounds=${2:-10}

cmake --preset bench >/dev/null
cmake --build --preset bench --target qfpsum >/dev/null
qfpsum=$root/build/bench/qfpsum
mkdir -p "$data"
/usr/bin/python3 bench/make_tree.py "$data" 1KB 100 1000 1000
cd "$data"
files=100000
"$qfpsum" -r 1KB >features-list.qfp
excludes=()
for pattern in '*.o' '*.tmp' .git build/ node_modules '*~' '*.bak' 'cache/*' \
  '[#]*' '*.swp'; do
  excludes+=("--exclude=$pattern")
done
declare -A commands=(
  [plain]="$qfpsum -r 1KB"
  [audit]="$qfpsum -r --audit=features-list.qfp 1KB"
  [exclude]="$qfpsum -r ${excludes[*]} 1KB"
)
# Each run once before timing: the page cache warm, the list read once.
for name in "${!commands[@]}"; do
  set -f
  ${commands[$name]} >/dev/null 2>&1 || [ "$name" = audit ]
  set +f
done

declare -A times
for ((round = 0; round < rounds; round++)); do
  for name in $(printf '%s\n' "${!commands[@]}" | shuf); do
    set -f
    start=$EPOCHREALTIME
    ${commands[$name]} >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    set +f
    times[$name]+="$(awk "BEGIN {print $end - $start}") "
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
best() { tr ' ' '\n' | grep . | sort -g | head -1; }
# On a machine others share, the best run of each is the one least held up
# by them; the median is given beside it.
plain_median=$(median <<<"${times[plain]}")
plain_best=$(best <<<"${times[plain]}")
echo "| run (100,000 files of 1 KB, warm, all CPUs) | files/s, best | ÷ plain -r, best | files/s, median | ÷ plain -r, median | goal |"
echo "|---|---:|---:|---:|---:|---|"
for name in plain audit exclude; do
  t_median=$(median <<<"${times[$name]}")
  t_best=$(best <<<"${times[$name]}")
  case $name in
    plain) goal="" label="qfpsum -r" ;;
    audit) goal="≥ 0.9" label="qfpsum -r --audit=LIST (its own list)" ;;
    exclude) goal="≥ 0.95" label="qfpsum -r, ten --exclude patterns" ;;
  esac
  printf '| %s | %.0f | %.3f | %.0f | %.3f | %s |\n' "$label" \
    "$(awk "BEGIN {print $files / $t_best}")" \
    "$(awk "BEGIN {print $plain_best / $t_best}")" \
    "$(awk "BEGIN {print $files / $t_median}")" \
    "$(awk "BEGIN {print $plain_median / $t_median}")" "$goal"
done
