#!/usr/bin/env bash
# qfpsum.exe under Wine gives the lines qfpsum gives on Linux for the same
# tree, its names with Windows' separator and drive, and the same exit status.
# Usage: same_sum_lines.sh LINUX_QFPSUM WINDOWS_QFPSUM
set -euo pipefail
linux=$1 windows=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/sub/deeper" "$tree/empty folder" "$tree/日本"
printf 'with a space' > "$tree/a b.txt"
printf 'accented' > "$tree/café"
printf 'CJK' > "$tree/日本/語.txt"
printf 'full width' > "$tree/Ａ"
printf 'beyond the BMP' > "$tree/😀"
: > "$tree/empty"
head -c 40000 /dev/zero | tr '\0' '\377' > "$tree/sub/past-window"
printf 'upper case first' > "$tree/sub/B"
printf 'deep' > "$tree/sub/deeper/z"

expected=$("$linux" -r "$tree" | sed 's|/|\\|g; s|^\([0-9]* [0-9]*  \)|\1Z:|'; echo "status ${PIPESTATUS[0]}")
actual=$(wine "$windows" -r "Z:${tree//\//\\}"; echo "status $?")
if [ "$(grep -c '  ' <<<"$expected")" -ne 9 ]; then
  printf 'Linux gave not a line a file:\n%s\n' "$expected" >&2
  exit 1
fi
if [ "$expected" != "$actual" ]; then
  printf 'Linux, mapped:\n%s\nWindows:\n%s\n' "$expected" "$actual" >&2
  exit 1
fi
