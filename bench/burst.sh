#!/usr/bin/env bash
# Single writes of 1 KiB to 1 MiB of the generated stream into an idle
# rowaterm session with the raw log on, picocom beside it; each log is
# compared with what was written. Target: rowaterm's log identical for
# every size.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
. bench/pty-feed-lib.sh

status=0
for kib in 1 4 64 256 1024; do
  bytes=$((kib << 10))
  "$build/rowa_genstream" $bytes > "$tmp/burst.raw" && truncate -s $bytes "$tmp/burst.raw"
  line=$(printf "%5d KiB in one write:" "$kib")
  for tool in rowaterm picocom; do
    read -r _ _ _ _ logged same < <(feed_case "$tool" "$tmp/burst.raw" 0 0)
    line+=$(printf "  %s %s (%d bytes)" "$tool" "$([ "$same" = 1 ] && echo identical || echo DIFFERS)" "$logged")
    [ "$tool" = rowaterm ] && [ "$same" != 1 ] && status=1
  done
  echo "$line"
done
[ $status -eq 0 ] && echo PASS || echo FAIL
exit $status
