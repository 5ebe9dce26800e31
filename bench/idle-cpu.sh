#!/usr/bin/env bash
# Measures the CPU that rowaterm uses while it waits with nothing arriving:
#  1. its serial device is the terminal of a second tmux pane that only runs
#     sleep, so no byte ever arrives;
#  2. its device has gone away: rowasim behind a --link name is stopped and
#     rowaterm waits for the name to come back; tio waiting for a missing
#     device is measured beside it for comparison.
# Target: below 1 % of one core in both.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${SECONDS_IDLE:-10}
sock="rowa-bench-$$"
scratch=$(mktemp -d)
sim_pid=""
tm() { tmux -L "$sock" "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
. "$(dirname "$0")/cpu-lib.sh"

status=0
check() {  # label, percentage
  printf "%s: %s %% of one core over %d s\n" "$1" "$2" "$seconds"
  awk -v p="$2" 'BEGIN { exit !(p < 1.0) }' || status=1
}

tm new-session -d -s idle -x 80 -y 25 "sleep 600"
tty=$(tm display-message -p -t idle:0 '#{pane_tty}')
tm new-window -t idle "$build/rowaterm -c1 --device=$tty"
pid=$(pid_of "rowaterm -c1 --device=$tty")
[ -n "$pid" ] || { echo "FAIL: rowaterm did not start"; exit 1; }
sleep 1
check "rowaterm idle, device present" "$(cpu_percent "$pid")"

link="$scratch/receiver"
"$build/rowasim" --link="$link" >/dev/null &
sim_pid=$!
for _ in $(seq 50); do [ -L "$link" ] && break; sleep 0.1; done
tm new-window -t idle "$build/rowaterm --device=$link"
pid=$(pid_of "rowaterm --device=$link")
[ -n "$pid" ] || { echo "FAIL: rowaterm did not start"; exit 1; }
sleep 1
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
sim_pid=""
sleep 1
check "rowaterm idle, device gone (retrying twice a second)" "$(cpu_percent "$pid")"

if command -v tio >/dev/null; then
  tm new-window -t idle "tio $scratch/missing"
  tio_pid=$(pid_of "tio $scratch/missing")
  if [ -n "$tio_pid" ]; then
    sleep 1
    printf "peer: tio waiting for a missing device: %s %% of one core over %d s\n" "$(cpu_percent "$tio_pid")" "$seconds"
  fi
fi

[ $status -eq 0 ] && echo PASS || echo FAIL
exit $status
