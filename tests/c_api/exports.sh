#!/usr/bin/env bash
# The shared library exports the C interface of quickfp.h and nothing else.
# Usage: exports.sh HEADER LIBRARY OBJDUMP [NM]
set -euo pipefail
header=$1 library=$2 objdump=$3 nm=${4:-nm}

# The functions the header declares, Windows's own among them.
declared=$(grep -o '^QUICKFP_API [^(]*(' "$header" | sed 's/.*[ *]\([a-z_0-9]*\)($/\1/' | sort)
if [[ $library == *.dll ]]; then
  exported=$("$objdump" -p "$library" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[/ {print $NF}' | sort)
else
  declared=$(grep -v '_w$' <<<"$declared")
  # Each under the version QUICKFP_1, which is itself the one absolute.
  exported=$("$nm" -D --defined-only "$library" |
    awk '$3 != "QUICKFP_1" {sub(/@@QUICKFP_1$/, "", $3); print $3}' | sort)
  [[ $("$objdump" -p "$library" | awk '/SONAME/ {print $2}') == libquickfp.so.1 ]] ||
    { echo "exports: the soname is not libquickfp.so.1" >&2; exit 1; }
fi
if [[ $exported != "$declared" ]]; then
  echo "exports: $library exports other than quickfp.h declares:" >&2
  diff <(echo "$declared") <(echo "$exported") >&2 || true
  exit 1
fi
echo "exports: $(wc -w <<<"$exported") functions, as quickfp.h declares"
