#!/usr/bin/env bash
# The manual page renders with groff's man macros and every warning on,
# silently, and at no width does groff hyphenate a word: a line may end in a
# hyphen only where the page itself has one (a file name, an option or a
# location code cut in two is found by nobody who searches for it).
set -euo pipefail
groff=$1 page=$2
warnings=$("$groff" -man -t -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  exit 1
fi
status=0
for width in 40 50 60 70 80; do
  broken=$("$groff" -man -t -Tascii -P-cbou -rLL=${width}n "$page" 2>/dev/null | awk '
    # The word cut at the end of the previous line, joined with the first
    # word of this one, hyphen kept.
    cut != "" { sub(/^ +/, ""); split($0, w, /[ ,.;:)]/); print cut w[1]; cut = "" }
    /[[:alnum:]]-$/ { cut = $NF }')
  while read -r word; do
    [ -z "$word" ] && continue
    grep -qF -- "$word" "$page" || { echo "hyphenated at ${width} columns: $word"; status=1; }
  done <<<"$broken"
done
exit $status
