#!/usr/bin/env bash
# The Debian package from the build tree (as make deb makes it): its control
# fields, its dependency on the ncursesw runtime and its file list.
set -euo pipefail
build=$1
source=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null 2>&1) || { echo "cpack failed" >&2; exit 1; }
debs=("$out"/rowaterm_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single rowaterm_*.deb made" >&2; exit 1; }
deb=${debs[0]}

version=$(sed -n "s/^project(rowaterm VERSION \([0-9.]*\) .*/\1/p" "$source/CMakeLists.txt")
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "rowaterm_${version}_${arch}.deb" ] || { echo "unexpected name $(basename "$deb")" >&2; exit 1; }

fail=0
field() { dpkg-deb --field "$deb" "$1"; }
check() {
  if ! grep -Eq "$2" <<<"$(field "$1")"; then
    echo "$1: '$(field "$1")' does not match '$2'" >&2
    fail=1
  fi
}
check Package '^rowaterm$'
check Version "^${version//./\\.}$"
check Architecture "^${arch}$"
check Depends '(^|, )libncursesw6( |,|$)'
check Depends '(^|, )libc6( |,|$)'
check Section '^comm$'
check Maintainer '.+ <.+@.+>'
check Description '.'
dpkg-deb --info "$deb" >/dev/null || fail=1

expected="./usr/bin/rowadump
./usr/bin/rowasim
./usr/bin/rowastation
./usr/bin/rowaterm
./usr/lib/systemd/system/rowastation@.service
./usr/share/bash-completion/completions/rowadump
./usr/share/bash-completion/completions/rowasim
./usr/share/bash-completion/completions/rowastation
./usr/share/bash-completion/completions/rowaterm
./usr/share/doc/rowaterm/changelog.gz
./usr/share/doc/rowaterm/copyright
./usr/share/doc/rowaterm/json.md
./usr/share/man/man1/rowadump.1.gz
./usr/share/man/man1/rowasim.1.gz
./usr/share/man/man1/rowaterm.1.gz
./usr/share/man/man8/rowastation.8.gz
./usr/share/rowaterm/prometheus/fleet-scrape.yml
./usr/share/rowaterm/prometheus/rowastation-rules.test.yml
./usr/share/rowaterm/prometheus/rowastation-rules.yml"
actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "package files differ; got:" >&2
  echo "$actual" >&2
  fail=1
fi
[ $fail -eq 0 ] && echo "deb: ok"
exit $fail
