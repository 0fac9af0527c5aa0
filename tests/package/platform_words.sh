# The words that tell what is written for one platform from what is written
# for the other, and the check of a text against them; sourced by the checks
# of the manual pages and of the Windows zip, each with its own fail.
# Unix's own, which Windows has not: its break key, signals, calls, commands
# and variables.
unix_only=('Ctrl+\' 'SIGTERM' 'SIGHUP' 'SIGINT' 'signal' 'TERM' 'COLORTERM' 'terminfo' 'LANG' 'flock' 'fchown'
  'fchmod' 'copy_file_range' 'readdir' 'pread' 'fsync' 'fgetxattr' 'fsetxattr' 'lseek' 'linkat' 'setuid' 'FIFO'
  'symbolic link' 'chmod' 'cp' 'No such file or directory' 'tmux' 'unix2dos' 'Eterm')
# Windows' own.
windows_only=('Ctrl+Break' 'keldoran.exe' 'Press any key' 'Windows' 'copy SAVEGAME.DBS' 'Read-only' 'Explorer'
  'PowerShell' 'Ctrl+Fn+B' 'CreateFile' 'ReadFile' 'FlushFileBuffers' 'LockFileEx' 'MoveFileEx')

# check_words NAME TEXT must|never WORD...: the text, on one line so that a
# phrase broken across two is still found, holds every word, or none of them.
check_words() {
  local name=$1 text=$2 mode=$3 word
  shift 3
  for word in "$@"; do
    if grep -qwF -- "$word" <<<"$text"; then
      [ "$mode" = must ] || fail "$name names '$word'"
    else
      [ "$mode" = never ] || fail "$name lacks '$word'"
    fi
  done
}
