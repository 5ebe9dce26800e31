#!/usr/bin/env bash
# Measures the CPU that rowaterm uses while it waits with nothing arriving.
# rowaterm runs in a tmux window; its serial device is the terminal of a
# second tmux pane that only runs sleep, so no byte ever arrives.
# Target: below 1 % of one core.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${SECONDS_IDLE:-10}
sock="rowa-bench-$$"
tm() { tmux -L "$sock" "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT

tm new-session -d -s idle -x 80 -y 25 "sleep 600"
tty=$(tm display-message -p -t idle:0 '#{pane_tty}')
tm new-window -t idle "$build/rowaterm -c1 --device=$tty"

pid=""
for _ in $(seq 50); do
  pid=$(pgrep -f "rowaterm -c1 --device=$tty" | head -n1 || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "FAIL: rowaterm did not start"; exit 1; }
sleep 1

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); sleep "$seconds"; t1=$(ticks)
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$seconds" 'BEGIN {
  pct = (b - a) / hz / s * 100
  printf "rowaterm idle: %.2f %% of one core over %d s\n", pct, s
  if (pct < 1.0) { print "PASS"; exit 0 } print "FAIL"; exit 1 }'
