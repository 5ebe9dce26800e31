#!/usr/bin/env bash
# rowastation's HTTP port under load, in one run:
#  - CPU of the station reading the generated receiver stream from a
#    pseudo-terminal paced like a 115200 baud line, alone (no HTTP port),
#    then with its HTTP port open and nobody connected, then with a
#    Prometheus of its own scraping /metrics every second and four clients
#    following /events (the same stream, the same length of time each), so
#    what opening the port costs shows apart from what the watchers cost;
#  - the time to serve /metrics (median of ${SCRAPES:-200} requests);
#  - the station's peak memory once its event buffer is full (the stream
#    at full speed until the buffer has wrapped).
# Targets: CPU with the clients at most 1.5 times the station serving
# nobody (the same station, its port open: what the watchers cost), /metrics
# median under 5 ms, peak memory under 16 MiB. The station without a port
# is the floor the monitoring is built on; its figure is printed beside.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
. bench/pty-feed-lib.sh
seconds=${STATION_SECONDS:-20}
scrapes=${SCRAPES:-200}
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# start_station NAME STREAM CHUNK INTERVAL_US [OPTIONS...]: a pseudo-terminal
# fed with STREAM and a station reading it; sets station_pid, feeder_pid and
# http (the HTTP port when asked for).
start_station() {
  local name=$1 stream=$2 chunk=$3 interval=$4
  shift 4
  local d="$tmp/$name"
  mkdir -p "$d"
  mkfifo "$d/hold"
  "$build/rowa_ptyfeed" "$stream" "$chunk" "$interval" "$d/slave" < "$d/hold" > "$d/feed.out" &
  feeder_pid=$!
  pids+=("$feeder_pid")
  exec {hold_fd}> "$d/hold"
  for _ in $(seq 100); do [ -s "$d/slave" ] && break; sleep 0.05; done
  # The line is paced like 115200 baud by the feeder; a pseudo-terminal has
  # no speed of its own.
  "$build/rowastation" --device="$(cat "$d/slave")" --log-dir="$d" "$@" 2> "$d/station.err" &
  station_pid=$!
  pids+=("$station_pid")
  for _ in $(seq 400); do [ -s "$d/feed.out" ] && break; sleep 0.02; done
  http=""
  if grep -q -- --http <<< "$*"; then
    for _ in $(seq 100); do
      http=$(sed -n 's/.*HTTP on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$d/station.err")
      [ -n "$http" ] && break
      sleep 0.05
    done
  fi
}

stop_station() {
  kill "$station_pid" 2>/dev/null || true
  wait "$station_pid" 2>/dev/null || true
  kill "$feeder_pid" 2>/dev/null || true
  exec {hold_fd}>&-
  wait "$feeder_pid" 2>/dev/null || true
}

gen_stream $((seconds * 2 * 11520 + 11520 * 5)) "$tmp/paced.raw"

# cpu_percent SETTLE_S: the station's CPU over $seconds after SETTLE_S, in
# per cent of one core.
cpu_percent() {
  sleep "$1"
  local c0 c1
  c0=$(cpu_ns "$station_pid"); sleep "$seconds"; c1=$(cpu_ns "$station_pid")
  awk -v c=$((c1 - c0)) -v s="$seconds" 'BEGIN { printf "%.3f", c / 1e9 / s * 100 }'
}

# Alone.
start_station alone "$tmp/paced.raw" 115 10000
alone=$(cpu_percent 1)
stop_station

# The HTTP port open, nobody connected.
start_station open "$tmp/paced.raw" 115 10000 --http=127.0.0.1:0
[ -n "$http" ] || { echo "FAIL: the station announced no HTTP port" >&2; exit 1; }
open=$(cpu_percent 1)
stop_station

# With a Prometheus scraping every second and four event clients.
start_station watched "$tmp/paced.raw" 115 10000 --http=127.0.0.1:0
[ -n "$http" ] || { echo "FAIL: the station announced no HTTP port" >&2; exit 1; }
prom_port=$(free_port)
mkdir -p "$tmp/prom"
printf 'global:\n  scrape_interval: 1s\nscrape_configs:\n  - job_name: rowastation\n    static_configs:\n      - targets: ["127.0.0.1:%s"]\n' \
  "$http" > "$tmp/prom/prometheus.yml"
prometheus --config.file="$tmp/prom/prometheus.yml" --storage.tsdb.path="$tmp/prom/data" \
  --web.listen-address="127.0.0.1:$prom_port" --log.level=error > /dev/null 2>&1 &
pids+=($!)
for i in 1 2 3 4; do
  curl -sN "http://127.0.0.1:$http/events" > "$tmp/events$i" &
  pids+=($!)
done
watched=$(cpu_percent 3)
scraped=$(curl -s "http://127.0.0.1:$prom_port/api/v1/query?query=up" | grep -c '"value":\[[0-9.]*,"1"\]' || true)

# /metrics served, one request after the other.
for _ in $(seq "$scrapes"); do
  curl -s -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$http/metrics"
done | sort -n > "$tmp/times"
median_ms=$(awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] * 1000 }' "$tmp/times")
events=$(grep -c '^event: report' "$tmp/events1" || true)
stop_station

# Peak memory with the event buffer full: 40 MiB at full speed gives far
# more events than the buffer keeps.
gen_stream $((40 << 20)) "$tmp/full.raw"
start_station full "$tmp/full.raw" 4096 0 --http=127.0.0.1:0
for _ in $(seq 600); do
  [ "$(wc -l < "$tmp/full/feed.out")" -ge 2 ] && break
  sleep 0.1
done
sleep 1
peak_kib=$(awk '/VmHWM/ { print $2 }' "/proc/$station_pid/status")
gap=$(curl -s -m 2 -N -H 'Last-Event-ID: 1' "http://127.0.0.1:$http/events" | head -c 300 | grep -c '^event: gap' || true)
stop_station

# ratio A B: A as a multiple of B.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "station alone (no HTTP port):       $alone % of one core"
echo "HTTP port open, nobody connected:   $open % of one core ($(ratio "$open" "$alone") times alone)"
echo "with Prometheus (1 s) and 4 events: $watched % of one core ($(ratio "$watched" "$alone") times alone," \
  "$(ratio "$watched" "$open") times the open port); scrape up: $scraped; events seen by one client: $events"
echo "/metrics median over $scrapes requests: $median_ms ms"
echo "peak memory with the event buffer full: $((peak_kib / 1024)) MiB ($peak_kib KiB); buffer wrapped: $gap"
awk -v o="$open" -v w="$watched" -v m="$median_ms" -v k="$peak_kib" -v g="$gap" 'BEGIN {
  ok = w <= 1.5 * o && m < 5 && k < 16 * 1024 && g == 1
  print ok ? "PASS" : "FAIL"; exit !ok }'
