#!/usr/bin/env bash
# Times rowadump --json against the text output on the same generated
# stream, and its peak memory on a small and a five times larger stream.
# Targets: JSON at least half the speed of the text (its time at most twice
# the text's), and the same memory whatever the size of the log.
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/timing-lib.sh"
bench_stream "$build"
"$build/rowa_genstream" $((${SIZE:-50000000} / 5)) > "$tmp/small.raw"

t_text=$(best "$build/rowadump" "$tmp/stream.raw")
t_json=$(best "$build/rowadump" --json "$tmp/stream.raw")
m_small=$(peak_kb "$build/rowadump" --json "$tmp/small.raw")
m_big=$(peak_kb "$build/rowadump" --json "$tmp/stream.raw")
echo "text: ${t_text}s   json: ${t_json}s   json peak memory: ${m_small} kB (1/5 size), ${m_big} kB"
awk -v t="$t_text" -v j="$t_json" -v s="$m_small" -v b="$m_big" 'BEGIN {
  ok = 1
  if (j > 2 * t) { print "FAIL: --json is slower than half the text speed"; ok = 0 }
  # Memory may vary by a few pages, but not grow with the log.
  if (b > s * 1.25 + 4096) { print "FAIL: --json memory grows with the log"; ok = 0 }
  if (ok) { printf "PASS: --json runs at %.0f%% of the text speed in constant memory\n", 100 * t / j; exit 0 }
  exit 1 }'
