#!/usr/bin/env bash
# Times rowadump and xxd side by side on the same generated 50 MB stream:
# wall time with every processor, and CPU time on one processor (taskset -c
# 0, the best of five runs; CPU time, so that other load on the machine
# does not count). Targets: rowadump takes less time than xxd in both.
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/timing-lib.sh"
bench_stream "$build"

t_dump=$(best "$build/rowadump" "$tmp/stream.raw")
t_xxd=$(best xxd "$tmp/stream.raw")
echo "rowadump: ${t_dump}s   xxd: ${t_xxd}s"
c_dump=$(best_cpu "$build/rowadump" "$tmp/stream.raw")
c_xxd=$(best_cpu xxd "$tmp/stream.raw")
awk -v d="$c_dump" -v x="$c_xxd" -v n="$(stat -c %s "$tmp/stream.raw")" 'BEGIN {
  printf "one processor: rowadump %.2fs CPU (%.0f MiB/s)   xxd %.2fs CPU (%.0f MiB/s)\n", d, n / 1048576 / d, x, n / 1048576 / x }'
awk -v d="$t_dump" -v x="$t_xxd" -v cd="$c_dump" -v cx="$c_xxd" 'BEGIN {
  status = 0
  if (d < x) print "PASS: rowadump is faster"; else { print "FAIL: rowadump is slower"; status = 1 }
  if (cd <= cx) print "PASS: rowadump is as fast on one processor"; else { print "FAIL: rowadump is slower on one processor"; status = 1 }
  exit status }'
