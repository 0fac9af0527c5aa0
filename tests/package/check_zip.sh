#!/usr/bin/env bash
# Makes the Windows zip and looks inside: the exe, the README and the licence,
# and the exe answers --version under Wine.
set -euo pipefail
build=$1 version=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keldoran-zip-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
(cd "$build" && cpack -G ZIP -B "$scratch" >/dev/null) || fail "cpack -G ZIP failed"
zip="$scratch/keldoran-$version-win64.zip"
[ -f "$zip" ] || fail "no $(basename "$zip"); cpack made: $(ls "$scratch")"
listing=$(cmake -E tar tf "$zip")
for file in keldoran.exe README.md LICENSE; do
  grep -qx "$file" <<<"$listing" || fail "the zip lacks $file: $listing"
done
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$zip")
answer=$(wine "$scratch/unpacked/keldoran.exe" --version | tr -d '\r')
[ "$answer" = "keldoran $version" ] || fail "the unpacked exe says '$answer'"
echo "zip ok: $(basename "$zip")"
