#!/usr/bin/env bash
# Builds the named artefacts twice from one source archive, each time as the
# README says, in two folders of different depth, a while apart, with another
# umask, time zone and job count, and fails unless both builds are the same
# byte for byte. The first build's artefacts go into OUTPUT, unless it is "".
# Usage: check_reproducible.sh SOURCE OUTPUT KIND...
# SOURCE: a source archive keldoran-VERSION.tar.gz, or a source tree, which is
# packed as one first (without its build folders and sysroot/).
# KIND: deb (this machine's Debian package), arm64, s390x, i686 (those CPUs'
# Debian packages, from the cross builds), static, static-arm64 (the static
# binary's archive for x86-64 and for arm64) or windows (the zip).
set -euo pipefail
source=$1 output=$2
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keldoran-reproducible-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The first build's jobs: CMAKE_BUILD_PARALLEL_LEVEL's number, else every CPU.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
if [ -d "$source" ]; then
  archive=$scratch/keldoran-tree.tar.gz
  (cd "$source" && tar --exclude=./.git --exclude=./build --exclude='./build-*' --exclude=./sysroot \
    --exclude=./dist --transform 's,^\.,keldoran-tree,' -czf "$archive" .)
else
  archive=$(realpath "$source")
fi

# One build of every kind: unpack the sources, configure, build and package.
build() {
  local folder=$1 umask=$2 zone=$3 jobs=$4
  shift 4
  mkdir -p "$folder/packages"
  tar -xzf "$archive" -C "$folder"
  local source
  source=$(find "$folder" -mindepth 1 -maxdepth 1 -type d -name 'keldoran-*')
  [ -n "$source" ] || fail "$archive holds no folder keldoran-VERSION"
  # The cross builds' sysroot is not in the sources: the one scripts/setup
  # --cross filled here.
  [ ! -d "$root/sysroot" ] || ln -s "$root/sysroot" "$source/sysroot"
  (
    umask "$umask"
    export TZ=$zone
    cd "$source"
    for kind in "$@"; do
      local preset=$kind generator=DEB options=()
      case "$kind" in
        deb) preset=release ;;
        arm64 | s390x | i686) options=(-DBUILD_TESTING=OFF) ;;
        static | static-arm64) generator=TGZ ;;
        windows) generator=ZIP ;;
        *) fail "unknown kind $kind" ;;
      esac
      echo "== $kind ($folder, umask $umask, TZ=$zone, -j$jobs)"
      cmake --preset "$preset" "${options[@]}" >/dev/null
      cmake --build --preset "$preset" -j "$jobs" >/dev/null
      (cd "build-$preset" && cpack -G "$generator" -B "$folder/packages" >/dev/null) ||
        fail "cpack -G $generator failed for $kind"
    done
  )
  rm -rf "$folder/packages/_CPack_Packages"
}

build "$scratch/one" 022 UTC "$jobs" "$@"
# Another second for every time a build might take from the clock.
sleep 2
second_jobs=$((jobs > 2 ? 2 : 1))
build "$scratch/second/build/of/the/release" 077 Pacific/Kiritimati "$second_jobs" "$@"

first=$(cd "$scratch/one/packages" && ls)
second=$(cd "$scratch/second/build/of/the/release/packages" && ls)
[ "$first" = "$second" ] || fail "the two builds made different files:"$'\n'"$first"$'\n'"and"$'\n'"$second"
[ -n "$first" ] || fail "the builds made nothing"
status=0
for file in $first; do
  if cmp -s "$scratch/one/packages/$file" "$scratch/second/build/of/the/release/packages/$file"; then
    echo "reproducible: $file"
  else
    echo "FAIL: $file differs between the two builds" >&2
    status=1
  fi
done
if [ "$status" -ne 0 ]; then
  # Both builds stay for comparing (diffoscope shows where they differ).
  trap - EXIT
  echo "The two builds are in $scratch/one and $scratch/second/build/of/the/release" >&2
  exit 1
fi
[ -n "$output" ] || exit 0
mkdir -p "$output"
for file in $first; do cp "$scratch/one/packages/$file" "$output/"; done
