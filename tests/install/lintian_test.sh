#!/usr/bin/env bash
# The Debian package passes lintian without an error or a warning; its
# copyright file carries the licence of LICENSE, and its changelog's latest
# entry is this version, by the package's maintainer.
set -euo pipefail
build=$1
source=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
command -v lintian >/dev/null || { echo "lintian is missing: run scripts/install-deps" >&2; exit 1; }
(cd "$build" && cpack -G DEB -B "$out" >/dev/null 2>&1) || { echo "cpack failed" >&2; exit 1; }
deb=$(ls "$out"/rowaterm_*.deb)

fail=0
mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
doc=$out/root/usr/share/doc/rowaterm

# The licence text of the copyright file (its continuation lines, " ." an
# empty line) is the text of LICENSE from "Permission is hereby granted".
licence=$(sed -n '/^License: Expat$/,/^[^ ]/{/^ /p}' "$doc/copyright" | sed 's/^ //; s/^\.$//')
expected=$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")
if [ "$licence" != "$expected" ]; then
  echo "the licence in the package's copyright file differs from LICENSE" >&2
  fail=1
fi

version=$(sed -n "s/^project(rowaterm VERSION \([0-9.]*\) .*/\1/p" "$source/CMakeLists.txt")
top=$(gzip -dc "$doc/changelog.gz" | head -n 1)
[ "$top" = "rowaterm ($version) unstable; urgency=medium" ] ||
  { echo "the changelog's latest entry is '$top', not version $version" >&2; fail=1; }
signer=$(gzip -dc "$doc/changelog.gz" | sed -n '0,/^ -- /s/^ -- \(.*>\)  .*/\1/p')
maintainer=$(dpkg-deb --field "$deb" Maintainer)
[ "$signer" = "$maintainer" ] ||
  { echo "the changelog is signed by '$signer', the package's maintainer is '$maintainer'" >&2; fail=1; }

# lintian warns when run as root; what it says of the package goes to stdout.
if ! lintian --fail-on error,warning "$deb" 2>/dev/null; then
  echo "lintian found errors or warnings in $(basename "$deb")" >&2
  fail=1
fi
[ $fail -eq 0 ] && echo "lintian: ok"
exit $fail
