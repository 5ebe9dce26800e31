#!/usr/bin/env bash
# Times rowadump and xxd side by side on the same generated 50 MB stream.
# Target: rowadump takes less time than xxd.
set -euo pipefail
build=${1:-build}
size=${SIZE:-50000000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$build/rowa_genstream" "$size" > "$tmp/stream.raw"
echo "stream: $(stat -c %s "$tmp/stream.raw") bytes"

best() {  # best wall time of three runs, in seconds
  local b=""
  for _ in 1 2 3; do
    local s e
    s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N)
    b=$(echo "$s $e ${b:-999}" | awk '{t=$2-$1; print (t<$3)?t:$3}')
  done
  echo "$b"
}

t_dump=$(best "$build/rowadump" "$tmp/stream.raw")
t_xxd=$(best xxd "$tmp/stream.raw")
echo "rowadump: ${t_dump}s   xxd: ${t_xxd}s"
awk -v d="$t_dump" -v x="$t_xxd" 'BEGIN { if (d < x) { print "PASS: rowadump is faster"; exit 0 } print "FAIL: rowadump is slower"; exit 1 }'
