#!/usr/bin/env bash
# Builds quickfp for Linux and for Windows and runs both test suites, the
# Windows one under Wine, installing what the machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh linux windows
cmake --workflow --preset release

# One Wine prefix and one server for the whole Windows suite.
export WINEPREFIX="$PWD/build/wine" WINEDEBUG=-all
# A persistent server first, then the prefix and its services, all with no
# descriptor of ours: a service that inherits a test's pipe keeps CTest
# waiting for its end.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k || true' EXIT
wineboot -i </dev/null >/dev/null 2>&1
cmake --workflow --preset windows
