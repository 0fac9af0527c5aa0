#!/usr/bin/env bash
# Installs the build into a scratch prefix and makes its Debian package, then
# looks inside both without touching the system: the binary, the manual and
# the licence are where users expect them, the package's Depends were worked
# out from the binary, and the unpacked binary answers --version.
set -euo pipefail
build=$1 version=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keldoran-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for file in bin/keldoran share/man/man1/keldoran.1 share/doc/keldoran/README.md share/doc/keldoran/LICENSE; do
  [ -f "$scratch/prefix/$file" ] || fail "cmake --install did not put $file under the prefix"
done

(cd "$build" && cpack -G DEB -B "$scratch/cpack" >/dev/null) || fail "cpack -G DEB failed"
arch=$(dpkg --print-architecture)
deb="$scratch/cpack/keldoran_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/cpack")"

contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/keldoran ./usr/share/man/man1/keldoran.1 ./usr/share/doc/keldoran/LICENSE; do
  grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libncursesw6\|libtinfo6' <<<"$depends" || fail "Depends does not name the curses library: $depends"
for field in Description Section; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done

dpkg-deb -x "$deb" "$scratch/unpacked"
answer=$("$scratch/unpacked/usr/bin/keldoran" --version)
[ "$answer" = "keldoran $version" ] || fail "the unpacked binary says '$answer'"
echo "package ok: $(basename "$deb"), Depends: $depends"
