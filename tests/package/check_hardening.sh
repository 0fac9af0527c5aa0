#!/usr/bin/env bash
# hardening-check finds every protection in a hardened binary: the ones this
# machine's C library and the compiler can give.
# Usage: check_hardening.sh BINARY COMPILER (CMake's id: GNU, Clang)
set -euo pipefail
binary=$1 compiler=$2
if ! command -v hardening-check >/dev/null; then
  echo "hardening-check: SKIPPED, devscripts is not installed (scripts/setup --tests installs it)"
  exit 0
fi
skip=()
# The control-flow marking survives the link only if every object has it,
# the C library's start files too; where they lack it no binary has it.
start=$(${CC:-cc} -print-file-name=Scrt1.o 2>/dev/null || true)
if ! readelf -n "$start" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
  skip+=(--nocfprotection)
  echo "hardening-check: control flow integrity not required, the C library's start files ($start) are not marked for it"
fi
# Clang with this C library's C++ headers calls a checked function only
# where it knows a buffer's size and cannot prove the call safe, so a binary
# may have none for hardening-check to find; the flag is checked with GCC.
if [ "$compiler" = Clang ]; then
  skip+=(--nofortify)
  echo "hardening-check: fortified functions not required of a Clang build"
fi
report=$(hardening-check "${skip[@]}" "$binary") || {
  echo "FAIL: hardening-check finds protections missing:"$'\n'"$report" >&2
  exit 1
}
printf '%s\n' "$report"
