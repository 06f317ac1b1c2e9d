#!/usr/bin/env bash
# The tools of a cross build, run under an emulator, give the bytes and exit
# statuses that the native build's tools give: quickfp for a few files, qfpsum
# for a tree in many threads and for the check of its list.
# Usage: same_as_native.sh NATIVE_DIR CROSS_DIR SOURCE_DIR EMULATOR...
set -euo pipefail
native=$1 cross=$2 source=$3
shift 3
emulator=("$@")
failed=0
same() {  # WHAT COMMAND_ARGUMENTS... (run as native/TOOL and cross/TOOL)
  local what=$1 tool=$2
  shift 2
  local expected actual
  expected=$("$native/$tool" "$@" 2>&1 | od -An -c; echo "status ${PIPESTATUS[0]}")
  actual=$("${emulator[@]}" "$cross/$tool" "$@" 2>&1 | od -An -c; echo "status ${PIPESTATUS[0]}")
  if [ "$expected" != "$actual" ]; then
    printf 'differs for %s:\nnative:\n%s\nemulated:\n%s\n' "$what" "$expected" "$actual" >&2
    failed=1
  fi
}
list=$(mktemp)
trap 'rm -f "$list"' EXIT
for file in "$source/LICENSE" "$source/docs/format.md" "$source/no such file" "$source/lib"; do
  same "quickfp -md5 $file" quickfp -md5 "$file"
done
same "qfpsum -r" qfpsum -j 4 -r "$source/lib" "$source/no such file"
"$native/qfpsum" -r "$source/lib" > "$list"
same "qfpsum -c" qfpsum -j 4 -c "$list"
[ "$(wc -l < "$list")" -gt 10 ] || { echo "the list holds too few lines" >&2; failed=1; }
exit $failed
