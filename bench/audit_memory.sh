#!/bin/sh
# The audit's saved list at the sizes of its bound's hard cases: just past
# 2^21 and 2^22 entries, and 10 million. Prints the peak bytes an entry
# beyond its name, and fails when one passes SavedList::kBytesPerEntry.
# Usage: bench/audit_memory.sh [BUILD_DIR]   (default build/release)
set -eu
build=${1:-build/release}
QUICKFP_AUDIT_SIZES=2097153,4194305,10000000 \
  "$build/tests/qfpsum_audit_memory_tests" \
  --gtest_filter='AuditMemoryTest.*'
