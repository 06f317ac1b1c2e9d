#!/usr/bin/env bash
# Builds quickfp for Linux and for Windows and runs every suite: the release
# build and the sources' lint, the sanitizer build, the batch's and qfpsum's
# tests under ThreadSanitizer, the whole Linux suite under valgrind, a build
# without liburing, the cross build for 64-bit Arm under qemu-user, the
# Windows build under Wine (with a pseudo-terminal for its
# console too), each fuzzer for a bounded time, the packages with the example
# consumer, and that two builds give the same packages. Installs what the
# machine lacks.
# Usage: scripts/test.sh [FUZZ_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${1:-15}

scripts/deps.sh linux windows arm64
cmake --workflow --preset release
scripts/lint.sh build/release
cmake --workflow --preset sanitize
cmake --workflow --preset tsan
cmake --workflow --preset memcheck
cmake --workflow --preset no-uring
# The unit tests, and the tools against the release build's, under qemu-user.
cmake --workflow --preset arm64

# One Wine prefix and one server for the whole Windows suite: a persistent
# server first, then the prefix and its services, all with no descriptor of
# ours, since a service that inherits a test's pipe keeps CTest waiting. Every
# test has a time limit, and the spawn helper kills a run past its deadline.
export WINEPREFIX="$PWD/build/wine" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k || true' EXIT
wineboot -i </dev/null >/dev/null 2>&1
cmake --workflow --preset windows

fuzz/run.sh "$fuzz_seconds"

scripts/package-check.sh
scripts/reproducible.sh
