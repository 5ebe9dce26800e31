#!/usr/bin/env bash
# Times rowadump --summary against the text output on the same generated
# 50 MB stream, in CPU time on one processor (the best of five runs), and
# gives the summary's peak memory. Target: the summary, which formats one
# page instead of every report, takes no more time than the text.
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/timing-lib.sh"
bench_stream "$build"

c_text=$(best_cpu "$build/rowadump" "$tmp/stream.raw")
c_summary=$(best_cpu "$build/rowadump" --summary "$tmp/stream.raw")
peak=$(peak_kb "$build/rowadump" --summary "$tmp/stream.raw")
awk -v t="$c_text" -v s="$c_summary" -v n="$(stat -c %s "$tmp/stream.raw")" -v m="$peak" 'BEGIN {
  printf "one processor: text %.2fs CPU (%.0f MiB/s)   summary %.2fs CPU (%.0f MiB/s), peak memory %d kB\n",
    t, n / 1048576 / t, s, n / 1048576 / s, m
  if (s <= t) { print "PASS: --summary is at least as fast as the text on one processor"; exit 0 }
  print "FAIL: --summary is slower than the text on one processor"; exit 1 }'
