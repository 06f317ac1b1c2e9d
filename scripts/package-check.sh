#!/usr/bin/env bash
# Builds the .deb packages and the Windows .zip and checks them as a
# distribution would: what they hold, lintian, the hardening of the programs,
# SHA256SUMS; lints the manual pages, installs the packages and builds the
# example consumer against the installed files only, with CMake and with
# pkg-config, and with quickfp as a subproject of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh linux windows package
cmake --workflow --preset deb
cmake --workflow --preset windows-zip

fail() { echo "package-check: $*" >&2; exit 1; }
build_id() { readelf -n "$1" | awk '/Build ID/ {print $3}'; }
version=$(sed -n 's/^#define QUICKFP_VERSION_STRING "\(.*\)"$/\1/p' include/quickfp/version.h)

# The installed programs, as cmake/install.cmake lists them.
read -ra tools < <(sed -n 's/^set(QUICKFP_INSTALLED_TOOLS \(.*\))$/\1/p' cmake/install.cmake) || true
[ ${#tools[@]} -gt 0 ] || fail "no QUICKFP_INSTALLED_TOOLS in cmake/install.cmake"
packages=build/packages
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
tool_deb=quickfp_${version}_amd64.deb
dev_deb=libquickfp-dev_${version}_amd64.deb
lib_deb=libquickfp1_${version}_amd64.deb
python_deb=python3-quickfp_${version}_amd64.deb
zip=quickfp-${version}-win64.zip

# Every file a package must hold, and no other.
expect_files() {  # LISTING_COMMAND... -- EXPECTED...
  local listing=() expected=()
  while [ "$1" != -- ]; do listing+=("$1"); shift; done
  shift
  expected=("$@")
  diff <("${listing[@]}" | sort) <(printf '%s\n' "${expected[@]}" | sort) ||
    fail "unexpected contents: ${listing[*]}"
}
debian_docs() { echo "./usr/share/doc/$1/copyright" "./usr/share/doc/$1/changelog.gz"; }
# A link by its own name, not its target's.
deb_files() { dpkg-deb -c "$1" | awk '$1 ~ /^l/ {print $(NF-2); next} $1 !~ /^d/ {print $NF}'; }
tool_files=() zip_tool_files=()
for tool in "${tools[@]}"; do
  tool_files+=("./usr/bin/$tool" "./usr/share/man/man1/$tool.1.gz")
  zip_tool_files+=("quickfp-${version}-win64/$tool.exe" "quickfp-${version}-win64/$tool.txt")
done
# shellcheck disable=SC2046
expect_files deb_files "$packages/$tool_deb" -- "${tool_files[@]}" \
  $(debian_docs quickfp) ./usr/share/lintian/overrides/quickfp \
  ./usr/share/bash-completion/completions/qfpsum \
  ./usr/share/zsh/vendor-completions/_qfpsum
lib=./usr/lib/$multiarch
mapfile -t headers < <(git ls-files include/quickfp | sed 's|^|./usr/|')
# shellcheck disable=SC2046
expect_files deb_files "$packages/$dev_deb" -- "${headers[@]}" \
  "$lib/libquickfp.a" "$lib/pkgconfig/quickfp.pc" "$lib/pkgconfig/libquickfp.pc" \
  "$lib/cmake/quickfp/quickfpConfig.cmake" "$lib/cmake/quickfp/Finduring.cmake" \
  "$lib/cmake/quickfp/quickfpConfigVersion.cmake" \
  "$lib/cmake/quickfp/quickfpTargets.cmake" \
  "$lib/cmake/quickfp/quickfpTargets-relwithdebinfo.cmake" "$lib/libquickfp.so" \
  $(debian_docs libquickfp-dev)
# shellcheck disable=SC2046
expect_files deb_files "$packages/$lib_deb" -- "$lib/libquickfp.so.1" "$lib/libquickfp.so.$version" \
  $(debian_docs libquickfp1)
python_dir=./usr/lib/python3/dist-packages/quickfp
extension=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
# shellcheck disable=SC2046
expect_files deb_files "$packages/$python_deb" -- "$python_dir/_quickfp$extension" \
  "$python_dir/__init__.py" "$python_dir/__init__.pyi" "$python_dir/dask.py" "$python_dir/py.typed" \
  $(debian_docs python3-quickfp)
# The maintainer scripts: none for the library, whose ldconfig trigger runs
# ldconfig (a postrm would leave it in dpkg's rc state once removed);
# py3compile and py3clean for the Python module.
control_files() { dpkg-deb --ctrl-tarfile "$1" | tar -t | sed 's|^\./||' | grep -v '^$'; }
expect_files control_files "$packages/$lib_deb" -- control md5sums shlibs triggers
dpkg-deb -I "$packages/$lib_deb" triggers | grep -qx 'activate-noawait ldconfig' ||
  fail "$lib_deb has no ldconfig trigger"
expect_files control_files "$packages/$python_deb" -- control md5sums postinst prerm
dpkg-deb -I "$packages/$python_deb" postinst | grep -q 'py3compile -p python3-quickfp' ||
  fail "$python_deb does not compile its byte code"
dpkg-deb -I "$packages/$python_deb" prerm | grep -q 'py3clean -p python3-quickfp' ||
  fail "$python_deb does not remove its byte code"
zip_files() { unzip -Z1 "$1" | grep -v '/$'; }
top=quickfp-${version}-win64
expect_files zip_files "$packages/$zip" -- "${zip_tool_files[@]}" \
  "$top/LICENSE.txt" "$top/README.txt" "$top/quickfp.dll" "$top/libquickfp.dll.a" \
  "$top/include/quickfp/quickfp.h" "$top/bindings/pascal/quickfp.pas" \
  "$top/bindings/pascal/fpsum.pas" "$top/bindings/csharp/QuickFp.cs" \
  "$top/bindings/csharp/Fpsum.cs"
# Its README.txt lists every file it holds, and no other.
readme_files() {
  unzip -p "$packages/$zip" "$top/README.txt" | tr -d '\r' | awk '
    /^What the archive holds$/ { listing = 1; next }
    listing && /^  [^ ]/ { gsub(/\\/, "/", $1); print top "/" $1; seen = 1; next }
    listing && seen && /^$/ { exit }' top="$top"
}
mapfile -t listed < <(readme_files)
expect_files zip_files "$packages/$zip" -- "${listed[@]}"
# Its text files are Windows text: every line ends in CR LF.
for text in README.txt "${tools[@]/%/.txt}"; do
  if unzip -p "$packages/$zip" "quickfp-${version}-win64/$text" | grep -q -e $'[^\r]$' -e '^$'; then
    fail "$text in the .zip has a line that does not end in CR LF"
  fi
done

# SHA256SUMS lists every package, and their sums hold.
# shellcheck disable=SC2016
expect_files awk '{print $2}' "$packages/SHA256SUMS" -- "$tool_deb" "$dev_deb" "$lib_deb" \
  "$python_deb" "$zip"
(cd "$packages" && sha256sum --strict --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"

# lintian finds no error and no warning (the tool package's override names
# the one false positive, and why).
lintian=$(lintian --tag-display-limit 0 --fail-on error,warning "$packages/$tool_deb" \
  "$packages/$dev_deb" "$packages/$lib_deb" "$packages/$python_deb" 2>&1) || { echo "$lintian" >&2; fail "lintian finds errors or warnings"; }

# The manual pages render without a warning.
for tool in "${tools[@]}"; do
  man=build/release/$tool.1
  mandoc -T lint -W warning "$man" || fail "mandoc finds faults in $man"
  warnings=$(groff -man -ww -z "$man" 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $man: $warnings"
done

# Both .debs unpacked into one root stand in for an installed system; the
# .zip is unpacked beside them.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for deb in "$tool_deb" "$dev_deb" "$lib_deb" "$python_deb"; do
  dpkg-deb -x "$packages/$deb" "$stage"
done
unzip -q "$packages/$zip" -d "$stage/windows"

# The static library without debug information, as Debian ships one.
! objdump -h "$stage/usr/lib/$multiarch/libquickfp.a" | grep -q '\.debug' ||
  fail "libquickfp.a holds debug information"

# Hardening, as hardening-check sees it in the installed programs, with some
# of its checks done here instead. Debian 12's glibc start files and libc.a
# carry no IBT and SHSTK marks, so no program linked with them has the marks
# (/usr/bin/ls neither); every object of ours has them. A static-pie program
# has no PHDR header, by which hardening-check tells a PIE from a shared
# library, and __stack_chk_fail is linked in, not imported, where it looks:
# the dynamic section's PIE flag and the canaries in the code of the
# program's own functions show them.
for tool in "${tools[@]}"; do
  installed=$stage/usr/bin/$tool built=build/release/$tool
  [ "$(build_id "$installed")" = "$(build_id "$built")" ] ||
    fail "the packaged $tool is not build/release/$tool"
  skip=(--nocfprotection)
  if ! readelf -lW "$installed" | grep -q INTERP; then
    skip+=(--nostackprotector)
    readelf -dW "$installed" | grep -q 'FLAGS_1.*PIE' || fail "$tool is not position independent"
    objdump -d --no-show-raw-insn -C "$built" | awk '
      /^[0-9a-f]+ <(main|quickfp::.*)>:$/ { ours = 1; next }
      /^[0-9a-f]+ </ { ours = 0 }
      ours && /call.*<__stack_chk_fail>/ { found = 1 }
      END { exit !found }' || fail "no stack protector in $tool's code"
  fi
  hardening-check "${skip[@]}" "$installed" || fail "hardening-check: $tool lacks hardening"
  # Windows: a relocatable image, at a high-entropy random address, with no
  # executable data.
  characteristics=$(x86_64-w64-mingw32-objdump -p "$stage/windows/quickfp-${version}-win64/$tool.exe" |
    sed -n '/^DllCharacteristics/,/^[A-Z]/p')
  for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$characteristics" || fail "$tool.exe lacks $flag"
  done
done
while IFS= read -r object; do
  readelf -n "$object" | grep -q 'x86 feature: IBT, SHSTK' || fail "$object lacks IBT and SHSTK"
done < <(find build/release/lib build/release/tools -name '*.o')

samples=(LICENSE README.md docs/format.md lib/fingerprint.cpp)

# The example, built against the unpacked package alone.
cmake -S examples -B "$stage/build" -G Ninja -DCMAKE_PREFIX_PATH="$stage/usr" \
  -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON >/dev/null
cmake --build "$stage/build" >/dev/null
# And once more with pkg-config: the static library with what it needs
# (--static), the installed files in place of /usr's. The .pc gives no -std=:
# the caller chooses C++20 or later.
pc() { pkg-config --define-variable=prefix="$stage/usr" "$@" quickfp; }
export PKG_CONFIG_PATH="$stage/usr/lib/$multiarch/pkgconfig"
[ "$(pkg-config --variable=includedir quickfp)" = /usr/include ] ||
  fail "the .pc's includedir is not /usr/include"
pkg-config --print-requires-private quickfp | grep -qx liburing ||
  fail "the .pc does not name liburing in Requires.private"
! pc --cflags | grep -q -- -std= || fail "the .pc carries a -std= flag"
# shellcheck disable=SC2046
g++ -std=c++20 examples/fingerprint.cpp $(pc --cflags) $(pc --static --libs) \
  -o "$stage/pc-fingerprint"
# The C interface through its own .pc, libquickfp.pc (-lquickfp, the shared
# library), the C example of docs/c-interface.md built as strictly as its
# users may.
# shellcheck disable=SC2016
sed -n '/^```c$/,/^```$/p' docs/c-interface.md | sed '1d;$d' >"$stage/sum.c"
pc_c() { pkg-config --define-variable=prefix="$stage/usr" "$@" libquickfp; }
[ "$(pc_c --libs-only-l | xargs)" = -lquickfp ] || fail "libquickfp.pc does not name -lquickfp"
# shellcheck disable=SC2046
gcc -std=c99 -Wall -Wextra -Wpedantic -Werror "$stage/sum.c" $(pc_c --cflags --libs) \
  -Wl,-rpath,"$stage/usr/lib/$multiarch" -o "$stage/pc-sum" ||
  fail "the C example of docs/c-interface.md does not build with libquickfp.pc"
readelf -d "$stage/pc-sum" | grep -q 'NEEDED.*\[libquickfp\.so\.1\]' ||
  fail "the C example does not need libquickfp.so.1"
! grep -i '^Description:.*exact' "$PKG_CONFIG_PATH/quickfp.pc" "$PKG_CONFIG_PATH/libquickfp.pc" ||
  fail "a .pc's description says exact"
# And with quickfp's sources as a part of the example's project, whose own
# install and package hold the examples alone, in its own libdir; with
# QUICKFP_INSTALL=RUNTIME, and the C interface's shared library (its
# component quickfp_library), so that the installed fingerprint_c starts.
cmake -S examples -B "$stage/sub" -G Ninja -DQUICKFP_SOURCE_DIR="$PWD" >/dev/null
cmake --build "$stage/sub" >/dev/null
DESTDIR=$stage/sub-root cmake --install "$stage/sub" >/dev/null
expect_files find "$stage/sub-root" -type f -printf '%P\n' -- usr/local/bin/fingerprint \
  usr/local/bin/fingerprint_c
(cd "$stage/sub" && cpack >/dev/null)
tar_files() { tar -tzf "$1" | sed 's|^[^/]*/||' | grep -v '/$'; }
expect_files tar_files "$stage"/sub/quickfp_example-*.tar.gz -- bin/fingerprint bin/fingerprint_c
cmake -S examples -B "$stage/sub" -DQUICKFP_INSTALL=RUNTIME >/dev/null
cmake --build "$stage/sub" >/dev/null
DESTDIR=$stage/runtime-root cmake --install "$stage/sub" >/dev/null
expect_files find "$stage/runtime-root" '(' -type f -o -type l ')' -printf '%P\n' -- \
  usr/local/bin/fingerprint usr/local/bin/fingerprint_c usr/local/lib/libquickfp.so.1 \
  "usr/local/lib/libquickfp.so.$version"
(cd "$stage/sub" && rm -f quickfp_example-*.tar.gz && cpack >/dev/null)
expect_files tar_files "$stage"/sub/quickfp_example-*.tar.gz -- bin/fingerprint bin/fingerprint_c \
  lib/libquickfp.so.1 "lib/libquickfp.so.$version"
# With all of quickfp's files asked for, each in a component named quickfp_.
cmake -S examples -B "$stage/sub" -DQUICKFP_INSTALL=ON >/dev/null
components=$(find "$stage/sub/quickfp" -name cmake_install.cmake -exec \
  sed -n 's/.*CMAKE_INSTALL_COMPONENT STREQUAL "\([^"]*\)".*/\1/p' {} + | sort -u)
if [ -z "$components" ] || grep -qv '^quickfp_' <<<"$components"; then
  fail "quickfp's install components are not all named quickfp_: $components"
fi
[ "$(cmake -N -LA "$stage/sub" | sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p')" = lib ] ||
  fail "quickfp as a subproject changes its parent's libdir"

# The C interface's test against the installed header and shared library,
# and the installed Python module.
mkdir -p "$stage/c_api"
gcc -std=c99 tests/c_api/c_api_test.c tests/c_api/c_api_posix_test.c -I"$stage/usr/include" \
  -L"$stage/usr/lib/$multiarch" -lquickfp -Wl,-rpath,"$stage/usr/lib/$multiarch" -o "$stage/c_api_test"
"$stage/c_api_test" "$stage/c_api" >/dev/null || fail "the C interface's test fails on the package"
py_fingerprint() {
  PYTHONPATH="$stage/usr/lib/python3/dist-packages" /usr/bin/python3 -c \
    'import sys, quickfp; f, s = quickfp.fingerprint(sys.argv[1]); sys.stdout.write(f"{f}\r\n{s}\r\n")' "$1"
}

for file in "${samples[@]}"; do
  output=$("$stage/usr/bin/quickfp" -md5 "$file" | od -An -c)
  [ "$output" = "$(build/release/quickfp -md5 "$file" | od -An -c)" ] ||
    fail "the packaged tool differs for $file"
  [ "$output" = "$("$stage/build/fingerprint" "$file" | od -An -c)" ] ||
    fail "the CMake example differs for $file"
  [ "$output" = "$("$stage/pc-fingerprint" "$file" | od -An -c)" ] ||
    fail "the pkg-config example differs for $file"
  [ "$output" = "$("$stage/sub/fingerprint" "$file" | od -An -c)" ] ||
    fail "the subproject example differs for $file"
  [ "$output" = "$("$stage/build/fingerprint_c" "$file" | od -An -c)" ] ||
    fail "the CMake C example differs for $file"
  # The installed program alone, its library beside it, none of quickfp's
  # packages installed.
  [ "$output" = "$(env -u LD_LIBRARY_PATH "$stage/runtime-root/usr/local/bin/fingerprint_c" \
    "$file" | od -An -c)" ] || fail "the installed subproject C example differs for $file"
  [ "$output" = "$(py_fingerprint "$file" | od -An -c)" ] ||
    fail "the Python module differs for $file"
done
# dpkg installs the packages and removes them in a copy of this system that
# is thrown away (an overlay on / in a mount namespace of its own, so the
# machine's own dpkg database stays untouched): installed, the library is in
# ld.so's cache (the ldconfig trigger) and the module's byte code compiled;
# removed, then purged, nothing of theirs is left, no package in dpkg's rc
# state, and no file but dpkg's records and the caches of Debian's triggers.
if unshare --mount true 2>/dev/null; then
  debs=("$PWD/$packages/$lib_deb" "$PWD/$packages/$dev_deb" "$PWD/$packages/$tool_deb"
        "$PWD/$packages/$python_deb")
  left=$(unshare --mount --fork bash -euo pipefail -s "$stage/dpkg" "${debs[@]}" <<'NAMESPACE'
root=$1
shift
mkdir -p "$root"
mount -t tmpfs none "$root"
mkdir "$root/upper" "$root/work" "$root/merged"
mount -t overlay none -o "lowerdir=/,upperdir=$root/upper,workdir=$root/work" "$root/merged"
mount -t proc proc "$root/merged/proc"
mount --rbind /dev "$root/merged/dev"
chroot "$root/merged" bash -euo pipefail -s "$@" >&2 <<'SYSTEM'
export DEBIAN_FRONTEND=noninteractive
dpkg -i "$@" >/dev/null
ldconfig -p | grep -q 'libquickfp\.so\.1 ' || { echo "no libquickfp.so.1 in ld.so's cache"; exit 1; }
ls /usr/lib/python3/dist-packages/quickfp/__pycache__/__init__.*.pyc >/dev/null ||
  { echo "no byte code compiled"; exit 1; }
dpkg -r python3-quickfp quickfp libquickfp-dev libquickfp1 >/dev/null
for package in python3-quickfp quickfp libquickfp-dev libquickfp1; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  case $status in "" | "un "*) ;; *) echo "$package is '$status' once removed"; exit 1 ;; esac
done
dpkg -P python3-quickfp quickfp libquickfp-dev libquickfp1 >/dev/null 2>&1
SYSTEM
# What the install and removal left: dpkg's records, the triggers' caches
# (ld.so's, man-db's) and folders whose times changed are the norm.
cd "$root/upper"
find . -mindepth 1 \( -path ./var/lib/dpkg -o -path ./var/log -o -path ./var/cache/man \
  -o -path ./var/cache/ldconfig -o -path ./etc/ld.so.cache -o -path ./tmp -o -path ./root \) -prune \
  -o \( -type d -exec test -d "/{}" \; \) -o -print
NAMESPACE
  ) || fail "dpkg cannot install and remove the packages"
  [ -z "$left" ] || fail "removing the packages leaves: $left"
fi

echo "package-check: packages, lintian, hardening, checksums, manual pages, example consumers and dpkg installs and removals are right"
