#!/usr/bin/env bash
# The README's list of what scripts/install-deps installs names every
# package the script installs, so a new dependency comes with its reason.
set -euo pipefail
source=$2
packages=$(sed -n 's/^packages+\{0,1\}=(\(.*\))$/\1/p' "$source/scripts/install-deps" | tr ' ' '\n' | sed '/^$/d')
[ -n "$packages" ] || { echo "no packages=(...) lines read from scripts/install-deps" >&2; exit 1; }
list=$(sed -n '/^What install-deps installs, and why:$/,/^## /p' "$source/README.md")
[ -n "$list" ] || { echo "the README has no list of what install-deps installs" >&2; exit 1; }
fail=0
for p in $packages; do
  if ! grep -qF "\`$p\`" <<<"$list"; then
    echo "install-deps installs $p, which the README's list does not name" >&2
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "deps: ok"
exit $fail
