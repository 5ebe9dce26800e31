#!/usr/bin/env bash
# rowastation beside ser2net, in the same run, on the generated receiver
# stream paced like a 115200 baud line (115-byte writes every 10 ms) into a
# pseudo-terminal for ${PACED_SECONDS:-20} s:
#  - ser2net serving the pseudo-terminal to one client (socat): its CPU;
#  - rowastation logging it with 1 console and with 8 consoles attached
#    (socat each): its CPU, its peak memory, and whether its log and every
#    console got the stream byte for byte;
#  - rowastation with the receiver gone: its CPU over ${IDLE_SECONDS:-10} s.
# Targets: with 1 console at most ser2net's CPU; peak memory with 8
# consoles under 8 MiB; idle 0 % of a core.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
. bench/pty-feed-lib.sh
. bench/cpu-lib.sh

paced_s=${PACED_SECONDS:-20}
idle_s=${IDLE_SECONDS:-10}
paced_bytes=$((paced_s * 11520))
gen_stream $paced_bytes "$tmp/paced.raw"

# A free loopback port.
free_port() {
  local port
  while :; do
    port=$((40000 + RANDOM % 20000))
    listening "$(printf '%04X' "$port")" || break
  done
  echo "$port"
}

# start_feed DIR: a feeder of the paced stream on a new pseudo-terminal
# (pid in DIR/feeder.pid, its slave's path in DIR/slave); the master stays
# open while this shell holds DIR/hold open (descriptor 9), so that the
# reader drains everything before it sees a hang-up. Not to be called in a
# subshell, which would let go of the descriptor when it ends.
start_feed() {
  local d=$1
  mkfifo "$d/hold"
  "$build/rowa_ptyfeed" "$tmp/paced.raw" 115 10000 "$d/slave" < "$d/hold" > "$d/feed.out" &
  echo $! > "$d/feeder.pid"
  exec 9> "$d/hold"
  for _ in $(seq 100); do [ -s "$d/slave" ] && break; sleep 0.05; done
}

# measure PID DIR: waits for the feed to begin, then prints "seconds cpu_ns"
# from its start until it is done writing (and half a second after).
measure() {
  local pid=$1 d=$2 t0 c0
  for _ in $(seq 400); do [ -s "$d/feed.out" ] && break; sleep 0.02; done
  t0=$(now_s); c0=$(cpu_ns "$pid")
  for _ in $(seq $((paced_s * 20 + 200))); do [ "$(wc -l < "$d/feed.out")" -ge 2 ] && break; sleep 0.05; done
  sleep 0.5
  awk -v a="$t0" -v b="$(now_s)" -v c="$(( $(cpu_ns "$pid") - c0 ))" 'BEGIN { printf "%.3f %d\n", b - a, c }'
}

# Connects N socat clients to port $2, each writing to DIR/console-K.
attach_consoles() {
  local n=$1 port=$2 d=$3 k
  for k in $(seq "$n"); do
    socat -u TCP:127.0.0.1:"$port" CREATE:"$d/console-$k" 9>&- &
    echo $! >> "$d/clients.pid"
  done
}

stop_all() {
  local d=$1
  [ -f "$d/clients.pid" ] && kill $(cat "$d/clients.pid") 2> /dev/null || true
  exec 9>&-
  wait "$(cat "$d/feeder.pid")" 2> /dev/null || true
}

status=0

# ser2net, one client.
d=$(mktemp -d -p "$tmp")
start_feed "$d"
port=$(serve_tcp "$(cat "$d/slave")" "$d")
ser2net_pid=$(cat "$d/ser2net.pid")
attach_consoles 1 "$port" "$d"
read -r secs cpu < <(measure "$ser2net_pid" "$d")
awk -v c="$cpu" -v s="$secs" 'BEGIN { printf "ser2net      1 client    CPU %5.2f %%\n", c / 1e9 / s * 100 }'
ser2net_cpu=$(awk -v c="$cpu" -v s="$secs" 'BEGIN { print c / 1e9 / s * 100 }')
# ser2net holds descriptor 9 too: it goes first.
kill "$ser2net_pid" 2> /dev/null || true
stop_all "$d"

for consoles in 1 8; do
  d=$(mktemp -d -p "$tmp")
  mkdir "$d/logs"
  start_feed "$d"
  port=$(free_port)
  "$build/rowastation" --device="$(cat "$d/slave")" --log-dir="$d/logs" --listen="$port" 2> "$d/station.err" 9>&- &
  station=$!
  for _ in $(seq 100); do listening "$(printf '%04X' "$port")" && break; sleep 0.05; done
  attach_consoles "$consoles" "$port" "$d"
  read -r secs cpu < <(measure "$station" "$d")
  peak_kib=$(awk '/VmHWM/ { print $2 }' "/proc/$station/status")
  # Of the resident memory, what is the station's own (the rest is shared
  # libraries' pages).
  anon_kib=$(awk '/RssAnon/ { print $2 }' "/proc/$station/status")
  same=identical
  for k in $(seq "$consoles"); do
    cmp -s "$d/console-$k" "$tmp/paced.raw" || same="DIFFERS (console $k: $(stat -c %s "$d/console-$k") bytes)"
  done
  if [ "$consoles" = 8 ]; then
    # The receiver goes: the station waits for it, and should cost nothing.
    stop_all "$d"
    sleep 1
    idle=$(seconds=$idle_s cpu_percent "$station")
  else
    stop_all "$d"
  fi
  kill "$station"
  wait "$station" || true
  cat "$d"/logs/T*.ROW | cmp -s - "$tmp/paced.raw" || same="$same, log DIFFERS"
  cpu_pct=$(awk -v c="$cpu" -v s="$secs" 'BEGIN { printf "%.2f", c / 1e9 / s * 100 }')
  printf 'rowastation  %d console%s  CPU %5.2f %%  peak memory %5.2f MiB (own %4.2f MiB)  consoles and log %s\n' \
    "$consoles" "$([ "$consoles" = 1 ] && echo " " || echo s)" "$cpu_pct" \
    "$(awk -v k="$peak_kib" 'BEGIN { print k / 1024 }')" "$(awk -v k="$anon_kib" 'BEGIN { print k / 1024 }')" "$same"
  case $same in identical) ;; *) status=1 ;; esac
  if [ "$consoles" = 1 ] && awk -v a="$cpu_pct" -v b="$ser2net_cpu" 'BEGIN { exit !(a > b) }'; then
    echo "target missed: rowastation with 1 console uses more CPU than ser2net"
    status=1
  fi
  if [ "$consoles" = 8 ]; then
    [ "$peak_kib" -lt 8192 ] || { echo "target missed: peak memory with 8 consoles of 8 MiB or more"; status=1; }
    printf 'rowastation  receiver gone  CPU %5.2f %% over %d s\n' "$idle" "$idle_s"
  fi
done
[ $status -eq 0 ] && echo PASS || echo FAIL
exit $status
