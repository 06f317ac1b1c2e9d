#!/usr/bin/env bash
# Checks that the packages are reproducible: builds the package presets twice
# from clones of the current commit, in two directories, under two umasks, at
# two times, with and without SOURCE_DATE_EPOCH, and compares the packages and
# SHA256SUMS byte for byte; diffoscope shows what differs. Uncommitted changes
# are not built.
# Usage: scripts/reproducible.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh linux windows package
commit=$(git rev-parse HEAD)
epoch=$(git log -1 --format=%ct "$commit")
git diff --quiet HEAD || echo "reproducible: uncommitted changes are left out" >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package presets' builds, without the tests, which no package holds.
build() {  # DIRECTORY UMASK ENVIRONMENT_COMMAND...
  local directory=$1 mask=$2
  shift 2
  # shellcheck disable=SC2016
  "$@" bash -euo pipefail -c '
    umask "$1"
    git clone -q --no-checkout "$2" "$3"
    cd "$3"
    git checkout -q --detach "$4"
    cmake --preset release -DQUICKFP_TESTS=OFF >/dev/null
    cmake --build --preset release >/dev/null
    cpack --preset deb >/dev/null
    cmake --preset windows -DQUICKFP_TESTS=OFF --no-warn-unused-cli >/dev/null
    cmake --build --preset windows >/dev/null
    cpack --preset windows-zip >/dev/null' \
    build "$mask" "$PWD" "$directory" "$commit" ||
    { echo "reproducible: the build in $directory fails" >&2; exit 1; }
}
first=$work/a
second=$work/second/build/tree
# The first with the commit's time in SOURCE_DATE_EPOCH, as a distribution
# builds; the second without it, as the presets alone build, with a clock 400
# days on, so that a time that leaks in shows.
build "$first" 022 env SOURCE_DATE_EPOCH="$epoch"
build "$second" 077 env -u SOURCE_DATE_EPOCH faketime -f +400d

cd "$first/build/packages"
mapfile -t files < <(ls -1 ./*.deb ./*.zip SHA256SUMS)
# The four .debs, the .zip and SHA256SUMS.
[ ${#files[@]} -eq 6 ] || { echo "reproducible: packages missing: ${files[*]}" >&2; exit 1; }
differ=0
for file in "${files[@]}"; do
  if ! cmp -s "$file" "$second/build/packages/$file"; then
    echo "reproducible: $file differs between two builds of $commit" >&2
    diffoscope "$file" "$second/build/packages/$file" >&2 || true
    differ=1
  fi
done
[ $differ -eq 0 ] || exit 1
echo "reproducible: two builds of $commit give the same packages:"
cat SHA256SUMS
