#!/usr/bin/env bash
# Both manual pages from the one source, the Unix page and the Windows page
# (groff -rwindows=1, the zip's keldoran.html): each renders with groff's man
# macros and every warning on, silently; each fits the 80 columns that the
# program itself needs, as man shows it at MANWIDTH=80; at no width does groff
# hyphenate a word (a line may end in a hyphen only where the page itself has
# one: a file name, an option or a location code cut in two is found by nobody
# who searches for it); and each holds its own platform's words and none of
# the other's.
set -euo pipefail
groff=$1 page=$2
status=0
fail() { echo "$*"; status=1; }

# The page's text as a reader sees it: no bold or underline, no hyphenation
# left to chance. man-db formats MANWIDTH=80 with a line length of 78.
render() {
  local width=$1
  shift
  "$groff" -man -t -Tutf8 -P-cbou -rLL=$((width - 2))n -rLT=$((width - 2))n "$@" "$page"
}

# Words each page must hold beside its platform's own: the break key (and on
# Windows the keys that give it on a laptop), the program's name (and how
# PowerShell runs it), the help's switch, the console's window, the
# emulator's folder, how to put the backup back, the system's words for a
# missing file, the calls of the location table, how to give the item list
# its carriage returns; on Unix the terminals' palettes and marks.
. "$(dirname "$0")/platform_words.sh"
unix_words=('Ctrl+\' 'SIGTERM' 'TERM' 'COLORTERM' 'XTERM_VERSION' 'MLTERM' 'LC_CTYPE' 'metaSendsEscape'
  'cp SAVEGAME.DBS.bak SAVEGAME.DBS' 'chmod u+w' 'keldoran ~/dos/DARKSAV' 'No such file or directory'
  'flock' 'copy_file_range' 'fchown' 'unix2dos equiplis.dat' 'Eterm' 'standout')
windows_words=('Ctrl+Break' 'keldoran.exe' 'Press any key to close this window.' 'shows steady'
  'copy SAVEGAME.DBS.bak SAVEGAME.DBS' 'Read-only' 'keldoran.exe C:\dos\DARKSAV'
  'The system cannot find the file specified' 'Ctrl+Fn+B' 'Ctrl+Fn+Pause' 'Ctrl+Scroll Lock' '/?'
  'PS C:\> .\keldoran.exe C:\games\darksavant' 'C:\> keldoran.exe C:\games\darksavant' 'CreateFile'
  'ReadFile' 'WriteFile' 'FlushFileBuffers' 'LockFileEx' 'MoveFileEx' 'GetFileInformationByHandle'
  'Set-Content -Encoding Oem')

for platform in unix windows; do
  options=()
  [ "$platform" = windows ] && options=(-rwindows=1)
  warnings=$("$groff" -man -t -ww -z "${options[@]}" "$page" 2>&1)
  [ -z "$warnings" ] || fail "$platform page: $warnings"
  # What tbl or the line filling would say of a line too long, and the lines themselves.
  warnings=$(render 80 -ww "${options[@]}" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$platform page at 80 columns: $warnings"
  while IFS= read -r line; do
    fail "$platform page: a line of ${#line} columns at 80: $line"
  done < <(render 80 "${options[@]}" 2>/dev/null | LC_ALL=C.UTF-8 grep -E '^.{81,}$' || true)
  for width in 40 50 60 70 80; do
    broken=$(render "$width" "${options[@]}" 2>/dev/null | awk '
      # The word cut at the end of the previous line, joined with the first
      # word of this one, hyphen kept.
      cut != "" { sub(/^ +/, ""); split($0, w, /[ ,.;:)]/); print cut w[1]; cut = "" }
      /[[:alnum:]]-$/ { cut = $NF }')
    while read -r word; do
      [ -z "$word" ] && continue
      grep -qF -- "$word" "$page" || fail "$platform page hyphenated at ${width} columns: $word"
    done <<<"$broken"
  done
  # The words checked in the text as one line, so that a phrase broken
  # across two lines is still found.
  text=$(render 80 "${options[@]}" 2>/dev/null | tr -s ' \n' '  ')
  if [ "$platform" = unix ]; then
    check_words "the Unix page" "$text" must "${unix_words[@]}"
    check_words "the Unix page" "$text" never "${windows_only[@]}"
  else
    check_words "the Windows page" "$text" must "${windows_words[@]}"
    check_words "the Windows page" "$text" never "${unix_only[@]}"
  fi
done
exit $status
