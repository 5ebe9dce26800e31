#!/usr/bin/env bash
# The generated receiver stream through a pseudo-terminal into rowaterm
# (raw log on) and into picocom (log on), each in a tmux server of its own:
#  - paced like a 115200 baud line (115-byte writes every 10 ms) for
#    ${PACED_SECONDS:-30} s: CPU % of one core;
#  - at full speed for ${FULL_MIB:-20} MiB: CPU seconds per MiB and MiB/s.
# Figures for each tool and its tmux server; both logs compared with the
# bytes sent. Targets: rowaterm's log identical in every run, its paced CPU
# at most picocom's, full speed at least 10 MiB/s.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
. bench/pty-feed-lib.sh

paced_s=${PACED_SECONDS:-30}
full_mib=${FULL_MIB:-20}
paced_bytes=$((paced_s * 11520))
gen_stream $paced_bytes "$tmp/paced.raw"
gen_stream $((full_mib << 20)) "$tmp/full.raw"

status=0
declare -A paced_pct
for tool in rowaterm picocom; do
  read -r secs cpu tmuxcpu sw logged same < <(feed_case "$tool" "$tmp/paced.raw" 115 10000)
  writes=$(( (paced_bytes + 114) / 115 ))
  paced_pct[$tool]=$(awk -v c="$cpu" -v s="$secs" 'BEGIN { printf "%.2f", c / 1e9 / s * 100 }')
  awk -v t="$tool" -v c="$cpu" -v m="$tmuxcpu" -v s="$secs" -v w="$sw" -v n="$writes" \
      -v l="$logged" -v i="$same" -v size="$paced_bytes" 'BEGIN {
    printf "paced  %-8s  CPU %5.2f %%  tmux %5.2f %%  switches/write %.2f  log %s (%d of %d bytes)\n",
      t, c / 1e9 / s * 100, m / 1e9 / s * 100, w / n, i ? "identical" : "DIFFERS", l, size }'
  [ "$tool" = rowaterm ] && [ "$same" != 1 ] && status=1
done

for tool in rowaterm picocom; do
  read -r secs cpu tmuxcpu sw logged same < <(feed_case "$tool" "$tmp/full.raw" 4096 0)
  awk -v t="$tool" -v c="$cpu" -v m="$tmuxcpu" -v s="$secs" -v mib="$full_mib" \
      -v l="$logged" -v i="$same" -v size=$((full_mib << 20)) 'BEGIN {
    printf "full   %-8s  CPU %6.3f s/MiB  tmux %6.3f s/MiB  %6.1f MiB/s  log %s (%d of %d bytes)\n",
      t, c / 1e9 / mib, m / 1e9 / mib, mib / s, i ? "identical" : "DIFFERS", l, size }'
  if [ "$tool" = rowaterm ]; then
    [ "$same" != 1 ] && status=1
    awk -v s="$secs" -v mib="$full_mib" 'BEGIN { exit !(mib / s < 10) }' && status=1
  fi
done

awk -v r="${paced_pct[rowaterm]}" -v p="${paced_pct[picocom]}" 'BEGIN { exit !(r > p) }' && status=1
[ $status -eq 0 ] && echo PASS || echo FAIL
exit $status
