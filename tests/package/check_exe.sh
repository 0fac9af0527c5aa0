#!/usr/bin/env bash
# Reads back from keldoran.exe what Windows shows of it: the version resource
# (the numbers and the strings of File Properties, Details), the manifest with
# the UTF-8 code page and the supported Windows versions, and no debug
# information in the release.
# Usage: check_exe.sh EXE VERSION COPYRIGHT
set -euo pipefail
exe=$1 version=$2 copyright=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$exe" ] || fail "no $exe"
if command -v x86_64-w64-mingw32-objdump >/dev/null; then
  ! x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug_' || fail "$exe carries debug information"
else
  echo "debug information: SKIPPED, MinGW-w64's objdump is not installed (scripts/setup --windows installs it)"
fi
if ! command -v wrestool >/dev/null; then
  echo "resources: SKIPPED, wrestool is not installed (scripts/setup --windows installs icoutils)"
  exit 0
fi

# The version resource: a fixed block of numbers, then UTF-16 key and value
# strings, each ended by a zero and padded.
info=$(wrestool -x --raw --type=16 --name=1 "$exe" | od -An -v -tx1 | tr -s ' \n' ' ')
[ -n "$info" ] || fail "$exe has no version resource"
IFS=. read -r major minor patch tweak <<<"$version"
word() { printf '%02x %02x' $(($1 & 255)) $(($1 >> 8)); }
# After the signature: the structure's version, then the file's and the
# product's version, each as the pairs major.minor and patch.tweak.
quad="$(word "$minor") $(word "$major") $(word "${patch:-0}") $(word "${tweak:-0}")"
grep -q "bd 04 ef fe 00 00 01 00 $quad $quad" <<<"$info" ||
  fail "the fixed file and product versions are not $version"
strings=$(wrestool -x --raw --type=16 --name=1 "$exe" | iconv -c -f UTF-16LE -t UTF-8 | tr '\0' '\n')
value() {
  awk -v key="$1" 'found && $0 != "" { print; exit }
    length($0) >= length(key) && substr($0, length($0) - length(key) + 1) == key { found = 1 }' <<<"$strings"
}
while IFS='|' read -r key expected; do
  actual=$(value "$key")
  [ "$actual" = "$expected" ] || fail "$key is '$actual', not '$expected'"
done <<EOF_VALUES
ProductName|KELDORAN
FileVersion|$version
ProductVersion|$version
OriginalFilename|keldoran.exe
LegalCopyright|$copyright
EOF_VALUES
[ -n "$(value FileDescription)" ] || fail "the exe has no FileDescription"

manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
for wanted in '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>' \
    '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
    'level="asInvoker"'; do
  grep -qF -- "$wanted" <<<"$manifest" || fail "the manifest lacks $wanted: $manifest"
done
echo "exe ok: version $version, $(value FileDescription)"
