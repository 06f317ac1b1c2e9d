#!/usr/bin/env bash
# The Python package installs as docs/python.md says, in a fresh venv with no
# network: `pip install ./python` through the backend in the tree, with build
# isolation and without, and its fingerprints are the tool's.
# Usage: python_venv_test.sh SOURCE_DIR QUICKFP_TOOL WORK_DIR
# WORK_DIR keeps the CMake build between runs, so that a rerun is incremental.
set -euo pipefail
source_dir=$1 tool=$2 work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work"
venv=$work/venv
rm -rf "$venv"
/usr/bin/python3 -m venv "$venv"
export PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_CACHE_DIR=1 PIP_NO_INPUT=1
# No network at all where a namespace of its own can be had (root), else no
# index: either way a build that needs a download fails.
offline=(env)
if unshare -n true 2>/dev/null; then offline=(unshare -n); else export PIP_NO_INDEX=1; fi

check() {  # HOW
  local file want got
  for file in LICENSE README.md include/quickfp/quickfp.h; do
    want=$("$tool" -md5 "$source_dir/$file" | od -An -c)
    got=$(cd / && "$venv/bin/python" -c 'import sys, quickfp
f, s = quickfp.fingerprint(sys.argv[1]); sys.stdout.write(f"{f}\r\n{s}\r\n")' \
      "$source_dir/$file" | od -An -c) || fail "$1: import quickfp fails"
    [ "$got" = "$want" ] || fail "$1: quickfp.fingerprint($file) is not the tool's"
  done
  # Installed in the venv, not found in the source tree.
  (cd / && "$venv/bin/python" -c 'import quickfp; print(quickfp.__file__)') |
    grep -q "^$venv/" || fail "$1: quickfp is not the venv's"
}

timeout 120 "${offline[@]}" "$venv/bin/pip" install -q \
  --config-settings=build-dir="$work/cmake" "$source_dir/python" ||
  fail "pip install ./python fails offline"
check "pip install"
"$venv/bin/pip" uninstall -q -y quickfp
timeout 120 "${offline[@]}" "$venv/bin/pip" install -q --no-build-isolation \
  --config-settings=build-dir="$work/cmake" "$source_dir/python" ||
  fail "pip install --no-build-isolation ./python fails offline"
check "pip install --no-build-isolation"
echo "python_venv: all passed"
