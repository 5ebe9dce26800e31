#!/usr/bin/env bash
# The manual pages: each renders with man and groff without a warning, fits
# 80 columns, and names every option that its program's --help lists.
set -uo pipefail
build=$1
source=$2
# shellcheck source=/dev/null
. "$source/completion/rowaterm.bash"

fail=0
for entry in rowaterm.1 rowasim.1 rowadump.1 rowastation.8; do
  program=${entry%.*}
  page=$build/man/$entry
  if [ ! -f "$page" ]; then
    echo "$program: no manual page" >&2
    fail=1
    continue
  fi
  warnings=$(groff -t -man -Tutf8 -ww -z "$page" 2>&1)
  warnings+=$(MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$entry: $warnings" >&2
    fail=1
  fi
  text=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null)
  grep -q "^NAME" <<<"$text" || { echo "$entry: man shows no NAME section" >&2; fail=1; }
  wide=$(awk 'length($0) > 80' <<<"$text")
  [ -z "$wide" ] || { echo "$entry: lines wider than 80 columns:"$'\n'"$wide" >&2; fail=1; }
  options=$(_rowa_options "$build/$program")
  [ -n "$options" ] || { echo "$program --help lists no options" >&2; fail=1; }
  for o in $options; do
    grep -qF -- "$o" <<<"$text" || { echo "$entry does not describe $o" >&2; fail=1; }
  done
done
[ $fail -eq 0 ] && echo "man: ok"
exit $fail
