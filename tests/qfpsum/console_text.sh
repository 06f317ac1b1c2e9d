#!/usr/bin/env bash
# qfpsum.exe under Wine shows names that are not ASCII as their characters
# on a console (Wine makes a pseudo-terminal one), on standard output and on
# standard error, whatever the console's code page.
# Usage: console_text.sh WINDOWS_QFPSUM
set -euo pipefail
windows=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'accented' > "$dir/café 日本"
name="Z:${dir//\//\\}\\café 日本"
shown=$(script -qec "wine '$windows' '$name' '$name-missing'" /dev/null || true)
for expected in "000 8  $name" "qfpsum: $name-missing: "; do
  if [[ "$shown" != *"$expected"* ]]; then
    printf 'the console shows no "%s" in:\n%s\n' "$expected" "$shown" >&2
    exit 1
  fi
done
