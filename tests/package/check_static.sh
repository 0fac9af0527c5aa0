#!/usr/bin/env bash
# The static binary's archive, keldoran-VERSION-CPU-linux.tar.gz: one folder
# of that name with the binary, its manual, the README and the licence, owned
# by root with Debian's modes; the binary is stripped, needs no loader
# (PT_INTERP) and no shared library (DT_NEEDED), and answers --version (under
# qemu-user for another CPU).
# Usage: check_static.sh ARCHIVE|BUILD VERSION
# BUILD: a build folder of the static preset, whose archive cpack makes first.
set -euo pipefail
archive=$1 version=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keldoran-static-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ -d "$archive" ]; then
  (cd "$archive" && cpack -G TGZ -B "$scratch/cpack" >/dev/null 2>&1) || fail "cpack -G TGZ failed in $archive"
  archive=$(find "$scratch/cpack" -maxdepth 1 -name '*.tar.gz' | head -n 1)
  [ -n "$archive" ] || fail "cpack made no .tar.gz"
fi
name=$(basename "$archive" .tar.gz)
[[ "$name" =~ ^keldoran-${version//./\\.}-([a-z0-9_]+)-linux$ ]] || fail "$(basename "$archive") is not keldoran-$version-CPU-linux.tar.gz"
cpu=${BASH_REMATCH[1]}

# Each member: its mode, owner and name.
listing=$(tar --numeric-owner -tvzf "$archive" | awk '{ print $1, $2, $NF }' | sort -k3)
expected=$(sort -k3 <<EOF_MEMBERS
-rw-r--r-- 0/0 $name/LICENSE
-rw-r--r-- 0/0 $name/README.md
-rwxr-xr-x 0/0 $name/keldoran
-rw-r--r-- 0/0 $name/keldoran.1
EOF_MEMBERS
)
[ "$listing" = "$expected" ] || fail "$(basename "$archive") holds"$'\n'"$listing"$'\n'"not"$'\n'"$expected"
tar -xzf "$archive" -C "$scratch"
folder="$scratch/$name"
binary="$folder/keldoran"

machine=$(readelf -h "$binary" | sed -n 's/^ *Machine: *//p')
case "$cpu" in
  x86_64) [ "$machine" = "Advanced Micro Devices X86-64" ] ;;
  aarch64) [ "$machine" = AArch64 ] ;;
  *) fail "no machine known for $cpu" ;;
esac || fail "the binary is for $machine, not $cpu"
! readelf -lW "$binary" | grep -q 'INTERP' || fail "the binary asks for a loader: $(readelf -lW "$binary" | grep -A1 INTERP)"
needed=$(readelf -dW "$binary" | grep '(NEEDED)' || true)
[ -z "$needed" ] || fail "the binary loads shared libraries:"$'\n'"$needed"
! readelf -SW "$binary" | grep -q '\.debug_' || fail "the binary carries debug information"

grep -q "\"keldoran $version\"" "$folder/keldoran.1" || fail "keldoran.1 does not carry version $version"
links=$(grep -oE '\]\([^):]*\)' "$folder/README.md" || true)
[ -z "$links" ] || fail "the README links files that are not beside it:"$'\n'"$links"

runner=()
if [ "$cpu" != "$(uname -m)" ]; then
  if ! command -v "qemu-$cpu" >/dev/null; then
    echo "static ok: $(basename "$archive"); --version SKIPPED, qemu-$cpu is not installed (scripts/setup --cross installs qemu-user)"
    exit 0
  fi
  runner=("qemu-$cpu")
fi
answer=$("${runner[@]}" "$binary" --version)
[ "$answer" = "keldoran $version" ] || fail "the unpacked binary says '$answer'"
echo "static ok: $(basename "$archive"), $machine, no loader, no shared library"
