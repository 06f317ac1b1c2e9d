#!/usr/bin/env bash
# Builds the .deb packages and the Windows .zip, checks what they hold, lints
# the manual page, installs the package and builds the example consumer
# against the installed files only, with CMake and with pkg-config.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh linux windows package
cmake --workflow --preset deb
cmake --workflow --preset windows-zip

fail() { echo "package-check: $*" >&2; exit 1; }
version=$(sed -n 's/^project(quickfp VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# Every file a package must hold, and no other.
expect_files() {  # LISTING_COMMAND... -- EXPECTED...
  local listing=() expected=()
  while [ "$1" != -- ]; do listing+=("$1"); shift; done
  shift
  expected=("$@")
  diff <("${listing[@]}" | sort) <(printf '%s\n' "${expected[@]}" | sort) ||
    fail "unexpected contents: ${listing[*]}"
}
deb_files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $NF}'; }
expect_files deb_files "build/release/packages/quickfp_${version}_amd64.deb" -- \
  ./usr/bin/quickfp ./usr/share/man/man1/quickfp.1 ./usr/share/doc/quickfp/LICENSE
expect_files deb_files "build/release/packages/quickfp-dev_${version}_amd64.deb" -- \
  ./usr/include/quickfp/fingerprint.h ./usr/include/quickfp/exceptions.h \
  ./usr/lib/libquickfp.a ./usr/lib/pkgconfig/quickfp.pc \
  ./usr/lib/cmake/quickfp/quickfpConfig.cmake \
  ./usr/lib/cmake/quickfp/quickfpConfigVersion.cmake \
  ./usr/lib/cmake/quickfp/quickfpTargets.cmake \
  ./usr/lib/cmake/quickfp/quickfpTargets-relwithdebinfo.cmake
zip_files() { unzip -Z1 "$1" | grep -v '/$'; }
expect_files zip_files "build/windows/packages/quickfp-${version}-win64.zip" -- \
  "quickfp-${version}-win64/quickfp.exe" "quickfp-${version}-win64/quickfp.txt" \
  "quickfp-${version}-win64/LICENSE.txt"

# The manual page renders without a warning.
man=build/release/quickfp.1
mandoc -T lint -W warning "$man" || fail "mandoc finds faults in $man"
warnings=$(groff -man -ww -z "$man" 2>&1)
[ -z "$warnings" ] || fail "groff warns on $man: $warnings"

# Both packages unpacked into one root stand in for an installed system.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for deb in build/release/packages/*.deb; do dpkg-deb -x "$deb" "$stage"; done
samples=(LICENSE README.md docs/format.md src/fingerprint.cpp)

# The example, built against the unpacked package alone.
cmake -S examples -B "$stage/build" -G Ninja -DCMAKE_PREFIX_PATH="$stage/usr" \
  -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON >/dev/null
cmake --build "$stage/build" >/dev/null
# And once more with pkg-config.
export PKG_CONFIG_PATH="$stage/usr/lib/pkgconfig"
# shellcheck disable=SC2046
g++ examples/fingerprint.cpp $(pkg-config --cflags --libs quickfp) -o "$stage/pc-fingerprint"

for file in "${samples[@]}"; do
  expected=$("$stage/usr/bin/quickfp" -md5 "$file" | od -An -c)
  [ "$expected" = "$(build/release/quickfp -md5 "$file" | od -An -c)" ] ||
    fail "the packaged tool differs for $file"
  [ "$expected" = "$("$stage/build/fingerprint" "$file" | od -An -c)" ] ||
    fail "the CMake example differs for $file"
  [ "$expected" = "$("$stage/pc-fingerprint" "$file" | od -An -c)" ] ||
    fail "the pkg-config example differs for $file"
done
echo "package-check: packages, manual page and example consumers are right"
