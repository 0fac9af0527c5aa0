#!/usr/bin/env bash
# A 32-bit binary calls only the C library's large-file functions (open64,
# stat64, ...): none of those whose offsets and sizes are 32 bits, neither
# from the program nor from a runtime linked into it.
# Usage: check_large_files.sh BINARY
set -euo pipefail
binary=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
class=$(readelf -h "$binary" | sed -n 's/^ *Class: *//p')
if [ "$class" != ELF32 ]; then
  echo "large files: $class, where every file call is a large-file one"
  exit 0
fi
# The calls that glibc gives a second, 64-bit form (NAME64), under the
# names of their 32-bit form, fortified ones included.
narrow='open|openat|creat|__open_2|__openat_2|fopen|freopen|tmpfile|fseeko|ftello|fgetpos|fsetpos'
narrow+='|stat|fstat|lstat|fstatat|__xstat|__fxstat|__lxstat|__fxstatat|statfs|fstatfs|statvfs|fstatvfs'
narrow+='|lseek|pread|pwrite|preadv|pwritev|__pread_chk|truncate|ftruncate|mmap|fcntl|lockf'
narrow+='|readdir|readdir_r|scandir|scandirat|alphasort|versionsort|glob|globfree|ftw|nftw|getdirentries'
narrow+='|posix_fadvise|posix_fallocate|fallocate|getrlimit|setrlimit|prlimit|sendfile'
narrow+='|mkstemp|mkostemp|mkstemps|mkostemps'
calls=$(readelf --dyn-syms -W "$binary" | awk '$7 == "UND" { print $8 }' | sed 's/@.*//')
found=$(grep -Ex "$narrow" <<<"$calls" || true)
[ -z "$found" ] || fail "$binary calls the 32-bit file functions: $(paste -sd ' ' <<<"$found")"
echo "large files: $(grep -Ec '64$' <<<"$calls" || true) large-file calls, no 32-bit one"
