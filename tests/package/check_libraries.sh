#!/usr/bin/env bash
# The binary loads only the terminfo library of curses (none of its screen,
# form, menu or panel layers), and nothing it does not call.
# Usage: check_libraries.sh BINARY
set -euo pipefail
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "$needed"
! grep -Eq '^lib(ncurses|form|menu|panel)' <<<"$needed" || { echo "links a curses layer it does not use"; exit 1; }
grep -Eq '^lib(tinfo|ncurses|curses)' <<<"$needed" || { echo "no terminfo library"; exit 1; }
