#!/usr/bin/env bash
# Installs the build into a scratch prefix and makes its Debian package, then
# looks inside both without touching the system: the binary, the gzipped
# manual, the README (with nothing it links left behind), the copyright file
# and the changelog are where Debian puts them, the package's Depends were
# worked out from the binary and admit the releases the README names, the
# unpacked binary answers --version, lintian finds no error or warning and,
# in a hardened build, hardening-check finds every protection.
# Usage: check_package.sh BUILD VERSION HARDENED
# HARDENED is OFF, or the compiler (CMake's id) of a hardened build.
set -euo pipefail
build=$1 version=$2 hardened=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keldoran-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
docs="share/doc/keldoran/README.md share/doc/keldoran/copyright share/doc/keldoran/changelog.gz"

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for file in bin/keldoran share/man/man1/keldoran.1.gz $docs; do
  [ -f "$scratch/prefix/$file" ] || fail "cmake --install did not put $file under the prefix"
done
[ ! -e "$scratch/prefix/share/doc/keldoran/LICENSE" ] || fail "the licence is installed beside the copyright file"
gzip -dc "$scratch/prefix/share/man/man1/keldoran.1.gz" | grep -q "\"keldoran $version\"" ||
  fail "the installed manual does not carry version $version"
# The installed README works where it lands: no picture or link to a file of
# the source tree, which is not installed beside it.
links=$(grep -oE '\]\([^):]*\)' "$scratch/prefix/share/doc/keldoran/README.md" || true)
[ -z "$links" ] || fail "the installed README links files that are not installed:"$'\n'"$links"

(cd "$build" && cpack -G DEB -B "$scratch/cpack" >/dev/null 2>&1) || fail "cpack -G DEB failed"
arch=$(dpkg --print-architecture)
deb="$scratch/cpack/keldoran_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/cpack")"

contents=$(dpkg-deb -c "$deb")
for file in bin/keldoran share/man/man1/keldoran.1.gz $docs; do
  grep -q " ./usr/$file\$" <<<"$contents" || fail "the package lacks /usr/$file"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libncursesw6\|libtinfo6' <<<"$depends" || fail "Depends does not name the curses library: $depends"
# It installs on the releases that the README names for it, as it ships:
# hardened (the sanitizers' runtimes are not for shipping).
if [ "$hardened" = OFF ]; then
  echo "releases: SKIPPED, this build is not one that ships (sanitizers, fuzzing or a debug build)"
else
  "$(dirname "$0")/check_releases.sh" "$deb" "$(dirname "$0")/../../README.md"
fi

dpkg-deb -x "$deb" "$scratch/unpacked"
binary="$scratch/unpacked/usr/bin/keldoran"
answer=$("$binary" --version)
[ "$answer" = "keldoran $version" ] || fail "the unpacked binary says '$answer'"

if command -v lintian >/dev/null; then
  # Every tag down to pedantic and info is shown; errors and warnings fail,
  # and so does a lintian that could not check the package.
  status=0
  tags=$(lintian --fail-on error,warning --display-info --display-experimental --pedantic --tag-display-limit 0 \
    "$deb" 2>&1) || status=$?
  tags=$(grep -v 'root privileges' <<<"$tags" || true)
  [ -n "$tags" ] && sed 's/^/lintian: /' <<<"$tags"
  [ "$status" -eq 0 ] && ! grep -q '^[EW]:' <<<"$tags" || fail "lintian reports errors or warnings, or did not run (status $status)"
else
  echo "lintian: SKIPPED, lintian is not installed (scripts/setup --tests installs it)"
fi
if [ "$hardened" = OFF ]; then
  echo "hardening-check: SKIPPED, this build is not hardened (sanitizers, fuzzing or a debug build)"
else
  "$(dirname "$0")/check_hardening.sh" "$binary" "$hardened"
fi
echo "package ok: $(basename "$deb"), Depends: $depends"
