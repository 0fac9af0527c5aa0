#!/usr/bin/env bash
# Makes the Windows zip and looks inside: one folder keldoran-VERSION-win64
# with the exe (stripped, with its details), the README and the licence with
# Windows' line ends and the manual as an HTML page; the exe answers
# --version under Wine.
set -euo pipefail
build=$1 version=$2 copyright=$3
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keldoran-zip-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
(cd "$build" && cpack -G ZIP -B "$scratch" >/dev/null) || fail "cpack -G ZIP failed"
name=keldoran-$version-win64
zip="$scratch/$name.zip"
[ -f "$zip" ] || fail "no $(basename "$zip"); cpack made: $(ls "$scratch")"
listing=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$name/LICENSE.txt" "$name/README.txt" "$name/keldoran.exe" "$name/keldoran.html" | sort)
[ "$listing" = "$expected" ] || fail "the zip holds"$'\n'"$listing"$'\n'"not"$'\n'"$expected"
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$zip")
folder="$scratch/unpacked/$name"
for text in README.txt LICENSE.txt; do
  # Every line ends in CR LF: as many CRs as LFs, and none elsewhere.
  lines=$(tr -cd '\n' <"$folder/$text" | wc -c)
  pairs=$(grep -c $'\r$' "$folder/$text" || true)
  crs=$(tr -cd '\r' <"$folder/$text" | wc -c)
  [ "$lines" -gt 0 ] && [ "$pairs" -eq "$lines" ] && [ "$crs" -eq "$lines" ] ||
    fail "$text: $lines lines, $pairs ending in CR LF, $crs CRs"
done
grep -q '^# KELDORAN' "$folder/README.txt" || fail "README.txt is not the README"
# The manual: the whole page, its version filled in, its table as HTML.
html="$folder/keldoran.html"
grep -q 'keldoran '"$version" "$html" || fail "keldoran.html does not carry version $version"
for wanted in '<h2>EXIT STATUS' '<h2>DIAGNOSTICS' '<p>0016:000A</p>' '<p>copy_file_range</p>'; do
  grep -qF "$wanted" "$html" || fail "keldoran.html lacks $wanted"
done
! grep -qi '<img' "$html" || fail "keldoran.html refers to a picture"
"$here/check_exe.sh" "$folder/keldoran.exe" "$version" "$copyright"
answer=$(wine "$folder/keldoran.exe" --version | tr -d '\r')
[ "$answer" = "keldoran $version" ] || fail "the unpacked exe says '$answer'"
echo "zip ok: $(basename "$zip")"
