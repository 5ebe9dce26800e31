#!/usr/bin/env bash
# Measures the CPU that rowaterm uses while the sky view is open: first with
# nothing arriving (its serial device is the terminal of a tmux pane that
# only runs sleep, so the view's queries go unanswered), then against
# rowasim, which answers them and sends a fix every second. For comparison
# the same live run with the view closed.
# Targets: idle below 1 % of one core; live with the view open within 1
# point of the console's own figure.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${SECONDS_SKY:-10}
sock="rowa-bench-sky-$$"
tm() { tmux -L "$sock" "$@"; }
sim_pid=""
trap 'tm kill-server 2>/dev/null || true; [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true' EXIT
. "$(dirname "$0")/cpu-lib.sh"

# Starts rowaterm on device $1 in window $2; prints its pid.
start_rowaterm() {
  tm new-window -t sky -n "$2" "$build/rowaterm -c1 --device=$1"
  local pid
  pid=$(pid_of "^$build/rowaterm -c1 --device=$1\$")
  [ -n "$pid" ] || { echo "FAIL: rowaterm did not start" >&2; exit 1; }
  echo "$pid"
}

tm new-session -d -s sky -x 80 -y 25 "sleep 600"
tty=$(tm display-message -p -t sky:0 '#{pane_tty}')
pid=$(start_rowaterm "$tty" idle)
sleep 1
tm send-keys -t sky:idle S
sleep 1
idle=$(cpu_percent "$pid")
echo "sky view open, nothing arriving: $idle % of one core over $seconds s"

fifo=$(mktemp -u)
mkfifo "$fifo"
"$build/rowasim" --seed=3 > "$fifo" &
sim_pid=$!
read -r line < "$fifo"
rm -f "$fifo"
dev=${line#rowasim: receiver on }
pid=$(start_rowaterm "$dev" live)
sleep 2
closed=$(cpu_percent "$pid")
echo "console against rowasim, view closed: $closed % of one core"
tm send-keys -t sky:live S
sleep 1
open=$(cpu_percent "$pid")
echo "console against rowasim, sky view open: $open % of one core"

awk -v i="$idle" -v c="$closed" -v o="$open" 'BEGIN {
  if (i < 1.0 && o - c < 1.0) { print "PASS"; exit 0 } print "FAIL"; exit 1 }'
