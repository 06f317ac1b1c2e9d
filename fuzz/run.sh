#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time (default 30 s)
# from the committed seeds. Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
work=build/fuzz/corpus
mkdir -p build/fuzz/artifacts
for target in command_line trim report sum_line record_reader sum_options; do
  mkdir -p "$work/$target"
  # New inputs go to the work corpus; the committed seeds are only read.
  log=build/fuzz/${target}.log
  status=0
  build/fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/artifacts/${target}- \
    "$work/$target" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "fuzz: ${target}_fuzz failed (exit status $status)" >&2
    exit 1
  fi
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  echo "fuzz: ${target}_fuzz ran ${runs} inputs in ${seconds} s without a failure"
done
