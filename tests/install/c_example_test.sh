#!/usr/bin/env bash
# The C example of docs/c-interface.md, cut from that page, builds with
# -std=c99 -Wall -Wextra -Wpedantic -Werror against the C interface and
# prints the tool's figures. LINK_FLAGS are the build's own (a sanitizer's
# runtime, which an instrumented library needs first).
# Usage: c_example_test.sh SOURCE_DIR CC LIBRARY_DIR QUICKFP_TOOL [LINK_FLAGS]
set -euo pipefail
source_dir=$1 cc=$2 library_dir=$3 tool=$4
read -r -a link_flags <<<"${5:-}"
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2016
page=docs/c-interface.md
sed -n '/^```c$/,/^```$/p' "$source_dir/$page" | sed '1d;$d' >"$work/sum.c"
grep -q quickfp_fingerprint_files "$work/sum.c" || fail "no C example in $page"
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror "$work/sum.c" -I"$source_dir/include" \
  -L"$library_dir" -lquickfp -Wl,-rpath,"$library_dir" "${link_flags[@]}" -o "$work/sum" ||
  fail "the C example of $page does not build"
files=("$source_dir/LICENSE" "$source_dir/README.md")
want=$(for file in "${files[@]}"; do
  { read -r f; read -r s; } < <("$tool" -md5 "$file" | tr -d '\r')
  echo "$f $s  $file"
done)
got=$(timeout 10 "$work/sum" "${files[@]}") || fail "the C example of $page fails"
[ "$got" = "$want" ] || fail "the C example of $page prints '$got', not '$want'"
echo "c_example: passed"
