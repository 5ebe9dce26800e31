#!/usr/bin/env bash
# The generated receiver stream over a TCP connection: a pseudo-terminal
# served in raw mode by ser2net on a loopback port, read by rowaterm (raw log
# on, --device=tcp:...) and by socat (writing a file), each in a tmux server
# of its own:
#  - paced like a 115200 baud line (115-byte writes every 10 ms) for
#    ${PACED_SECONDS:-20} s: CPU % of one core;
#  - at full speed for ${FULL_MIB:-10} MiB: CPU seconds per MiB and MiB/s.
# Target: rowaterm's log identical to the stream in every run; socat's
# figures show what the bare copy costs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
. bench/pty-feed-lib.sh

paced_s=${PACED_SECONDS:-20}
full_mib=${FULL_MIB:-10}
paced_bytes=$((paced_s * 11520))
gen_stream $paced_bytes "$tmp/paced.raw"
gen_stream $((full_mib << 20)) "$tmp/full.raw"

status=0
for tool in rowaterm-tcp socat-tcp; do
  read -r secs cpu tmuxcpu _ logged same < <(feed_case "$tool" "$tmp/paced.raw" 115 10000)
  awk -v t="$tool" -v c="$cpu" -v m="$tmuxcpu" -v s="$secs" -v l="$logged" -v i="$same" -v size="$paced_bytes" 'BEGIN {
    printf "paced  %-12s  CPU %5.2f %%  tmux %5.2f %%  log %s (%d of %d bytes)\n",
      t, c / 1e9 / s * 100, m / 1e9 / s * 100, i ? "identical" : "DIFFERS", l, size }'
  [ "$tool" = rowaterm-tcp ] && [ "$same" != 1 ] && status=1
done
for tool in rowaterm-tcp socat-tcp; do
  read -r secs cpu tmuxcpu _ logged same < <(feed_case "$tool" "$tmp/full.raw" 4096 0)
  awk -v t="$tool" -v c="$cpu" -v m="$tmuxcpu" -v s="$secs" -v mib="$full_mib" \
      -v l="$logged" -v i="$same" -v size=$((full_mib << 20)) 'BEGIN {
    printf "full   %-12s  CPU %6.3f s/MiB  tmux %6.3f s/MiB  %6.1f MiB/s  log %s (%d of %d bytes)\n",
      t, c / 1e9 / mib, m / 1e9 / mib, mib / s, i ? "identical" : "DIFFERS", l, size }'
  [ "$tool" = rowaterm-tcp ] && [ "$same" != 1 ] && status=1
done
[ $status -eq 0 ] && echo PASS || echo FAIL
exit $status
