#!/usr/bin/env bash
# Configures the sources as a distribution's packager would, in scratch
# folders, and reads the compile and link lines that CMake made:
# - the hardening flags are added only where the packager's CXXFLAGS and
#   LDFLAGS have not set that protection already, either way;
# - CMAKE_BUILD_TYPE=None with dpkg-buildflags' flags gets nothing of the
#   project's, builds, and hardening-check finds every protection;
# - a missing test package is named, with the word that -DBUILD_TESTING=OFF
#   builds the editor alone.
# Usage: check_packager_build.sh SOURCE COMPILER (a path) COMPILER_ID
set -euo pipefail
source=$1 compiler=$2 compiler_id=$3
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keldoran-packager-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
count=0

# configure NAME CXXFLAGS LDFLAGS CMAKE-OPTION...: a fresh build folder, the
# case's number for its name; its build folder is $build.
configure() {
  local name=$1 cxxflags=$2 ldflags=$3
  shift 3
  build=$scratch/$count
  CXXFLAGS=$cxxflags LDFLAGS=$ldflags cmake -S "$source" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" \
    -DBUILD_TESTING=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >"$build.log" 2>&1 ||
    fail "$name: configure failed:"$'\n'"$(cat "$build.log")"
  compile=$(grep -o '"command": "[^"]*program/main\.cpp"' "$build/compile_commands.json") ||
    fail "$name: no compile line for program/main.cpp"
  # Clang's driver is given the linker's options one word at a time.
  link=$(sed 's/-Xlinker -z -Xlinker /-Wl,-z,/g' "$build/CMakeFiles/keldoran.dir/link.txt")
}
# expect CASE LINE WORD TIMES: the word (a pattern) is on the line that often.
expect() {
  local what=$1 line=$2 word=$3 times=$4
  local found
  found=$({ grep -o -- "$word" <<<"$line" || true; } | wc -l)
  [ "$found" -eq "$times" ] || fail "$what: '$word' is there $found times, not $times:"$'\n'"$line"
}

# Each packager's flags with what the compile (c) and link (l) lines then
# hold, and how often.
while IFS='|' read -r name cxxflags ldflags checks; do
  [ -n "$name" ] || continue
  configure "$name" "$cxxflags" "$ldflags" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  for check in $checks; do
    IFS=: read -r where times word <<<"$check"
    if [ "$where" = c ]; then expect "$name" "$compile" "$word" "$times"; else expect "$name" "$link" "$word" "$times"; fi
  done
  count=$((count + 1))
done <<'EOF_CASES'
plain|||c:1:-D_FORTIFY_SOURCE=2 c:1:-fstack-protector-strong l:1:-z,relro l:1:-z,now
fortify 3|-O2 -D_FORTIFY_SOURCE=3||c:1:_FORTIFY_SOURCE c:1:-D_FORTIFY_SOURCE=3 c:1:-fstack-protector-strong
no fortify|-U_FORTIFY_SOURCE||c:1:_FORTIFY_SOURCE
own protector, lazy binding|-fstack-protector|-Wl,-z,lazy|c:0:-fstack-protector-strong c:1:-fstack-protector l:1:-z,relro l:0:-z,now
no relro, no pie|-fno-pie|-Wl,-z,norelro -no-pie|c:0:-fPIE l:0:-z,relro l:1:-z,norelro l:0:[[:space:]]-pie l:1:-z,now
EOF_CASES

# A Debian package's build: the build type None, all flags from dpkg-buildflags.
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  configure none "$cxxflags" "$ldflags" -DCMAKE_BUILD_TYPE=None
  expect none "$compile" _FORTIFY_SOURCE 1
  expect none "$compile" -fstack-protector 1
  cmake --build "$build" --target keldoran -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >"$build.log" 2>&1 ||
    fail "the build with dpkg-buildflags failed:"$'\n'"$(cat "$build.log")"
  "$here/check_hardening.sh" "$build/keldoran" "$compiler_id"
  count=$((count + 1))
else
  echo "dpkg-buildflags: SKIPPED, dpkg-dev is not installed (scripts/setup --tests installs it)"
fi

# Without a test package the tests cannot be configured: configure says which
# package is missing and how to build the editor alone.
while IFS='|' read -r name package environment options; do
  # shellcheck disable=SC2086 # the settings and options are words
  if env $environment cmake -S "$source" -B "$scratch/$count" -DCMAKE_CXX_COMPILER="$compiler" \
      -DBUILD_TESTING=ON $options >"$scratch/$count.log" 2>&1; then
    fail "$name: configured without it"
  fi
  words=$(tr -s ' \n' ' ' <"$scratch/$count.log")
  grep -qF -- "$package" <<<"$words" || fail "$name: configure does not name $package:"$'\n'"$words"
  grep -qF -- "-DBUILD_TESTING=OFF builds the editor alone" <<<"$words" ||
    fail "$name: configure does not say how to build without the tests:"$'\n'"$words"
  count=$((count + 1))
done <<'EOF_MISSING'
no libvterm|libvterm-dev|PKG_CONFIG_LIBDIR=/nonexistent|
no GoogleTest|libgtest-dev||-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_IGNORE_PATH=/usr/src/googletest;/usr/src
EOF_MISSING
echo "packager builds ok: $count cases"
