#!/usr/bin/env bash
# Checks the sources' form with clang-format (every C++ file) and clang-tidy
# (the Linux sources, against the release build's compile commands).
# Usage: scripts/lint.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
clang-format --dry-run -Werror "${sources[@]}"

# Windows files need the Windows headers, fuzzers clang's libFuzzer.
mapfile -t linux < <(git ls-files '*.cpp' | grep -v -e '_windows' -e '^fuzz/')
run-clang-tidy -quiet -p "$build" "${linux[@]}" >"$build/clang-tidy.log" 2>&1 || {
  grep -E 'warning:|error:' "$build/clang-tidy.log" >&2
  echo "lint: clang-tidy finds faults (see $build/clang-tidy.log)" >&2
  exit 1
}
echo "lint: clang-format and clang-tidy pass"
