#!/usr/bin/env bash
# Another CPU's package has the Depends that dpkg-shlibdeps gives for the same
# binary from the same symbols and shlibs files: those the sysroot keeps, and
# copies altered to show each rule (a used symbol from a newer version,
# versions in dpkg's order, the oldest version of a library whose symbols it
# does not use, a library that only a shlibs line covers). A used symbol that
# asks for an alternative Depends stops cpack.
# Usage: check_cross_depends.sh BUILD SYSROOT DEBIAN_ARCH
set -euo pipefail
build=$(realpath "$1") sysroot=$(realpath "$2") arch=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
if ! command -v dpkg-shlibdeps >/dev/null; then
  echo "cross depends: SKIPPED, dpkg-shlibdeps (Debian's dpkg-dev, scripts/setup --tests) is not installed"
  exit 0
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keldoran-depends-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
binary=$build/keldoran
multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
gnu_type=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)

# The libraries it loads as one package being built, which dpkg-shlibdeps
# (-S) reads the symbols and shlibs files of, beside a source to run it in.
libraries=$scratch/libraries
mkdir -p "$libraries/DEBIAN" "$libraries/lib/$multiarch" "$scratch/source/debian"
for library in $("$gnu_type-objdump" -p "$binary" | sed -n 's/^ *NEEDED *//p'); do
  cp -L "$sysroot/usr/lib/$library" "$libraries/lib/$multiarch/"
done
cp "$sysroot/shlibs" "$libraries/DEBIAN/shlibs"
printf 'Source: keldoran\n\nPackage: keldoran\nArchitecture: any\n' >"$scratch/source/debian/control"

# The Depends of cpack's package, from the symbols file altered by SED.
cpack_depends() {
  rm -rf "$scratch/cpack"
  (cd "$build" && cpack -G DEB -B "$scratch/cpack" -D CPACK_KELDORAN_SYMBOLS="$libraries/DEBIAN/symbols" \
    -D CPACK_KELDORAN_SHLIBS="$libraries/DEBIAN/shlibs") >"$scratch/cpack.log" 2>&1 || return 1
  dpkg-deb -f "$scratch/cpack"/*.deb Depends
}
while IFS='|' read -r rule sed; do
  sed -E "$sed" "$sysroot/symbols" >"$libraries/DEBIAN/symbols"
  if [ -n "$sed" ] && cmp -s "$sysroot/symbols" "$libraries/DEBIAN/symbols"; then
    fail "$rule: '$sed' changes nothing in $sysroot/symbols"
  fi
  want=$(cd "$scratch/source" && DEB_HOST_ARCH=$arch DEB_HOST_GNU_TYPE=$gnu_type DEB_HOST_MULTIARCH=$multiarch \
    dpkg-shlibdeps -O -S"$libraries" "$binary" 2>"$scratch/shlibdeps.log") ||
    fail "$rule: dpkg-shlibdeps failed:"$'\n'"$(cat "$scratch/shlibdeps.log")"
  want=$(sed -n 's/^shlibs:Depends=//p' <<<"$want")
  [ -n "$want" ] || fail "$rule: dpkg-shlibdeps gave no Depends"
  got=$(cpack_depends) || fail "$rule: cpack failed:"$'\n'"$(cat "$scratch/cpack.log")"
  [ "$got" = "$want" ] || fail "$rule: the package's Depends are '$got', dpkg-shlibdeps says '$want'"
  echo "$rule: $got"
done <<'EOF_RULES'
the files as kept|
a used symbol from a newer version|s/^ (getenv@[^ ]+) [^ ]+$/ \1 2.36/; s/^ (tiparm@[^ ]+) [^ ]+$/ \1 6.3+20220423/
versions in dpkg's order|s/^ (tigetstr@[^ ]+) [^ ]+$/ \1 6.4-3~/; s/^ (setupterm@[^ ]+) [^ ]+$/ \1 6.4/; s/^ (tiparm@[^ ]+) [^ ]+$/ \1 6.3+20220423/
a library none of whose symbols it uses: its oldest version|/^libtinfo\.so\.6 /,/^[^ |*]/{s/^ ([^ ])/ unused_\1/; s/ 6$/ 6.1/}
a library that no symbols file covers|s/^libtinfo\.so\.6 /libtinfo-elsewhere.so.6 /
EOF_RULES

# A symbol that ties the binary to one release of its package.
sed -E 's/^ (getenv@[^ ]+) [^ ]+$/ \1 0 1/' "$sysroot/symbols" >"$libraries/DEBIAN/symbols"
! got=$(cpack_depends) || fail "cpack made a package of a binary tied to an alternative Depends (Depends: $got)"
# CMake folds its message's lines.
tr -s ' \n' '  ' <"$scratch/cpack.log" | grep -q 'uses getenv@[^ ]*, which libc\.so\.6.s symbols file gives only with its alternative Depends' || fail "cpack failed without naming the symbol:"$'\n'"$(cat "$scratch/cpack.log")"
echo "cross depends ok: $(basename "$binary") for $arch, as dpkg-shlibdeps"
