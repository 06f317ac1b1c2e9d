#!/usr/bin/env bash
# quickfp.exe under Wine and quickfp on Linux give the same bytes, standard
# output and exit status, for the same files.
# Usage: same_report.sh LINUX_TOOL WINDOWS_TOOL FILE...
set -euo pipefail
linux=$1 windows=$2
shift 2
failed=0
for file in "$@"; do
  expected=$("$linux" -md5 "$file" | od -An -c; echo "status ${PIPESTATUS[0]}")
  actual=$(wine "$windows" -md5 "Z:${file//\//\\}" | od -An -c; echo "status ${PIPESTATUS[0]}")
  if [ "$expected" != "$actual" ]; then
    printf 'differs for %s:\nLinux:\n%s\nWindows:\n%s\n' "$file" "$expected" "$actual" >&2
    failed=1
  fi
done
exit $failed
