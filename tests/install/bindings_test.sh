#!/usr/bin/env bash
# The Pascal or C# binding's example, built with Debian's compiler and run
# against libquickfp.so.1 alone, prints the tool's two lines for each file;
# a missing file is named on standard error with status 1.
# Usage: bindings_test.sh pascal|csharp SOURCE_DIR LIBRARY QUICKFP_TOOL
set -euo pipefail
language=$1 source_dir=$2 library=$3 tool=$4
fail() { echo "FAIL: $language: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bindings=$source_dir/bindings/$language

# The library by its soname only at run time; the link for the linker (of
# the development package) in a folder of its own, for fpc.
mkdir "$work/lib" "$work/link"
cp "$library" "$work/lib/libquickfp.so.1"
ln -s "$work/lib/libquickfp.so.1" "$work/link/libquickfp.so"
case $language in
  pascal)
    timeout 60 fpc -v0 -FE"$work" -Fl"$work/link" "$bindings/fpsum.pas" >/dev/null ||
      fail "fpsum.pas does not build"
    readelf -d "$work/fpsum" | grep -q 'NEEDED.*\[libquickfp\.so\.1\]' ||
      fail "fpsum does not need libquickfp.so.1"
    run=("$work/fpsum")
    ;;
  csharp)
    timeout 60 mcs -nologo -warnaserror -out:"$work/fpsum.exe" "$bindings/Fpsum.cs" \
      "$bindings/QuickFp.cs" || fail "Fpsum.cs does not build"
    cp "$bindings/fpsum.exe.config" "$work/"
    run=(mono "$work/fpsum.exe")
    ;;
esac
export LD_LIBRARY_PATH=$work/lib

files=("$source_dir/LICENSE" "$source_dir/README.md" "$source_dir/include/quickfp/quickfp.h")
want=$(for file in "${files[@]}"; do "$tool" -md5 "$file"; done | od -An -c)
got=$(timeout 20 "${run[@]}" "${files[@]}" | od -An -c) || fail "the example fails"
[ "$got" = "$want" ] || fail "the example prints '$got', not the tool's '$want'"

status=0
timeout 20 "${run[@]}" "$source_dir/LICENSE" "$work/missing" >"$work/out" 2>"$work/err" ||
  status=$?
[ "$status" = 1 ] || fail "a missing file gives status $status, not 1"
grep -qx "$work/missing: No such file or directory" "$work/err" ||
  fail "a missing file is not named on standard error: $(cat "$work/err")"
[ "$(od -An -c <"$work/out")" = "$("$tool" -md5 "$source_dir/LICENSE" | od -An -c)" ] ||
  fail "the files before a missing one are not printed"
echo "bindings: $language passed"
