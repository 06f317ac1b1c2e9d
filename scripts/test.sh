#!/usr/bin/env bash
# Builds quickfp and runs the whole test suite, installing what it lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh linux
cmake --workflow --preset release
