#!/usr/bin/env bash
# Makes the Windows zip and looks inside: one folder keldoran-VERSION-win64
# with the exe (stripped, with its details), the Windows README and the
# licence with Windows' line ends and the manual as an HTML page in Windows'
# words; the exe answers --version under Wine.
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
# Text as one line, so that a phrase broken across two lines is still found.
flat() { tr -d '\r' | tr -s ' \n' '  '; }
. "$here/platform_words.sh"
# README.txt: written for the Windows player, with nothing it cannot open.
readme=$(flat <"$folder/README.txt")
grep -q "^KELDORAN $version for Windows" "$folder/README.txt" || fail "README.txt is not the Windows README"
check_words README.txt "$readme" must "$name" 'keldoran.exe' 'keldoran.html' 'Ctrl+Break' 'Insert' \
  'copy SAVEGAME.DBS.bak SAVEGAME.DBS' 'Press any key to close this window.' 'keldoran.exe C:\dos\DARKSAV' \
  '.\keldoran.exe C:\dos\DARKSAV' 'Ctrl+Fn+B' 'Ctrl+Fn+Pause' 'Ctrl+Scroll Lock'
check_words README.txt "$readme" never "${unix_only[@]}" 'scripts/test' 'scripts/demo' 'cmake' 'editor.svg'
# The manual: the whole page, its version filled in, its location table as
# HTML, in Windows' words.
html="$folder/keldoran.html"
grep -q 'keldoran '"$version" "$html" || fail "keldoran.html does not carry version $version"
for wanted in '<h2>EXIT STATUS' '<h2>DIAGNOSTICS' '<b>0016:0008</b>'; do
  grep -qF "$wanted" "$html" || fail "keldoran.html lacks $wanted"
done
! grep -qi '<img' "$html" || fail "keldoran.html refers to a picture"
manual=$(sed -e 's/<[^>]*>//g' "$html" | flat)
check_words keldoran.html "$manual" must 'Ctrl+Break' 'keldoran.exe' 'Press any key to close this window.' \
  'shows steady' 'copy SAVEGAME.DBS.bak SAVEGAME.DBS' 'The system cannot find the file specified' \
  '.\keldoran.exe C:\games\darksavant' 'Ctrl+Fn+B' '/?' 'CreateFile' 'FlushFileBuffers' 'LockFileEx' 'MoveFileEx'
check_words keldoran.html "$manual" never "${unix_only[@]}"
"$here/check_exe.sh" "$folder/keldoran.exe" "$version" "$copyright"
answer=$(wine "$folder/keldoran.exe" --version | tr -d '\r')
[ "$answer" = "keldoran $version" ] || fail "the unpacked exe says '$answer'"
echo "zip ok: $(basename "$zip")"
