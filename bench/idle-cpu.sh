#!/usr/bin/env bash
# Measures the CPU that rowaterm uses while it waits with nothing arriving:
#  1. its serial device is the terminal of a second tmux pane that only runs
#     sleep, so no byte ever arrives;
#  2. its device has gone away: rowasim behind a --link name is stopped and
#     rowaterm waits for the name to come back; tio waiting for a missing
#     device is measured beside it for comparison;
#  3. the first one again after a minute of silence, when the status line
#     shows when the silence began: how often its main thread wakes up
#     (strace counts its waits that end), tio on a silent device beside it.
# Target: below 1 % of one core in both; no wake-up after the minute.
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
started=$(date +%s)
silent_pid=$pid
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

# The number of waits of process $1's main thread that ended over $seconds.
wakeups() {
  local trace="$scratch/trace.$1"
  timeout "$seconds" strace -qq -e trace=poll,ppoll,epoll_wait,select,pselect6 -o "$trace" -p "$1" 2>/dev/null || true
  grep -c -E '= [0-9]+|resumed>' "$trace" || true
}

if command -v strace >/dev/null; then
  left=$((started + 62 - $(date +%s)))
  [ "$left" -gt 0 ] && sleep "$left"
  n=$(wakeups "$silent_pid")
  printf "rowaterm after a minute of silence: %s wake-ups in %d s\n" "$n" "$seconds"
  [ "$n" -eq 0 ] || status=1
  if command -v tio >/dev/null; then
    tm new-session -d -s quiet -x 80 -y 25 "sleep 600"
    quiet_tty=$(tm display-message -p -t quiet:0 '#{pane_tty}')
    tm new-window -t quiet "tio $quiet_tty"
    tio_pid=$(pid_of "tio $quiet_tty")
    [ -n "$tio_pid" ] && printf "peer: tio on a silent device: %s wake-ups in %d s\n" "$(wakeups "$tio_pid")" "$seconds"
  fi
else
  echo "wake-ups not measured: strace is not installed"
fi

[ $status -eq 0 ] && echo PASS || echo FAIL
exit $status
