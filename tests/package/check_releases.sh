#!/usr/bin/env bash
# The releases a Debian package installs on are the ones its README row
# names: from the package's Depends and the versions each release ships,
# the oldest Debian and the oldest Ubuntu whose packages satisfy every
# relation (and every release after them too), and the README's row for
# that architecture says exactly "Debian N and later, Ubuntu M and later".
# Usage: check_releases.sh DEB|BUILD README
# BUILD: a build folder, whose package cpack makes first.
set -euo pipefail
package=$1 readme=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ -d "$package" ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/keldoran-releases-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  (cd "$package" && cpack -G DEB -B "$scratch" >/dev/null 2>&1) || fail "cpack -G DEB failed in $package"
  package=$(find "$scratch" -maxdepth 1 -name '*.deb' | head -n 1)
  [ -n "$package" ] || fail "cpack made no .deb"
fi
depends=$(dpkg-deb -f "$package" Depends)
arch=$(dpkg-deb -f "$package" Architecture)
version=$(dpkg-deb -f "$package" Version)

# Each release, oldest first within its distribution, with the versions of
# the packages that a Depends may name as the release itself shipped them
# (its updates only raise them). A package the table does not know fails.
releases=$(cat <<'EOF_RELEASES'
Debian|11|libc6=2.31-13 libtinfo6=6.2+20201114-2
Debian|12|libc6=2.36-9 libtinfo6=6.4-4
Debian|13|libc6=2.41-12 libtinfo6=6.5+20250216-2
Ubuntu|20.04 LTS|libc6=2.31-0ubuntu9 libtinfo6=6.2-0ubuntu2
Ubuntu|22.04 LTS|libc6=2.35-0ubuntu3 libtinfo6=6.3-2
Ubuntu|22.10|libc6=2.36-0ubuntu4 libtinfo6=6.3+20220423-2
Ubuntu|23.04|libc6=2.37-0ubuntu2 libtinfo6=6.4-2
Ubuntu|23.10|libc6=2.38-1ubuntu6 libtinfo6=6.4+20230625-2
Ubuntu|24.04 LTS|libc6=2.39-0ubuntu8 libtinfo6=6.4+20240113-1ubuntu2
Ubuntu|24.10|libc6=2.40-1ubuntu3 libtinfo6=6.5-2
Ubuntu|25.04|libc6=2.41-6ubuntu1 libtinfo6=6.5+20250216-2
EOF_RELEASES
)

# Whether a release's packages satisfy every relation of the Depends
# (NAME, or NAME (OP VERSION); alternatives with | are not used here).
satisfies() {
  local shipped=$1 relation name op wanted have
  while IFS= read -r relation; do
    relation=$(sed 's/^ *//; s/ *$//' <<<"$relation")
    [ -n "$relation" ] || continue
    [[ "$relation" != *"|"* ]] || fail "Depends has alternatives, which this check does not read: $relation"
    if [[ "$relation" =~ ^([a-z0-9.+-]+)( *\(([<>=]+) *([^\)]+)\))?$ ]]; then
      name=${BASH_REMATCH[1]} op=${BASH_REMATCH[3]} wanted=${BASH_REMATCH[4]}
    else
      fail "cannot read the relation '$relation' of Depends: $depends"
    fi
    have=$(tr ' ' '\n' <<<"$shipped" | sed -n "s/^$name=//p")
    [ -n "$have" ] || fail "the table of releases does not know $name (Depends: $depends)"
    [ -z "$op" ] && continue
    case "$op" in
      '>=') op=ge ;; '>>') op=gt ;; '<=') op=le ;; '<<') op=lt ;; '=') op=eq ;;
      *) fail "unknown operator $op in Depends: $depends" ;;
    esac
    dpkg --compare-versions "$have" "$op" "$wanted" || return 1
  done < <(tr ',' '\n' <<<"$depends")
  return 0
}

# For each distribution, its oldest release that installs the package, and
# no older one after it that does not.
expected=()
for distribution in Debian Ubuntu; do
  oldest=""
  while IFS='|' read -r name release shipped; do
    [ "$name" = "$distribution" ] || continue
    if satisfies "$shipped"; then
      [ -n "$oldest" ] || oldest=$release
    elif [ -n "$oldest" ]; then
      fail "$distribution $release does not install the package, although $distribution $oldest does (Depends: $depends)"
    fi
  done <<<"$releases"
  [ -n "$oldest" ] || fail "no release of $distribution installs the package (Depends: $depends)"
  expected+=("$distribution $oldest and later")
done
want=$(printf '%s, ' "${expected[@]}")
want=${want%, }

# The README's row of the Release table that names this package's file.
file="keldoran_${version}_${arch}.deb"
row=$(grep -E "^\| \`keldoran_${version}_[a-z0-9]+\.deb\`" "$readme" | grep -F -e "\`$file\`" -e "\`_${arch}.deb\`" || true)
[ -n "$row" ] || fail "$readme has no row of the Release table for $file"
[ "$(wc -l <<<"$row")" -eq 1 ] || fail "$readme has more than one row for $file:"$'\n'"$row"
said=$(grep -oE '(Debian|Ubuntu) [0-9.]+( LTS)? and later' <<<"$row" | paste -sd, | sed 's/,/, /g')
[ "$said" = "$want" ] || fail "$readme says of $file '$said'; its Depends ($depends) admit '$want'"
echo "releases ok: $file, $want (Depends: $depends)"
