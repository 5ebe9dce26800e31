#!/usr/bin/env bash
# rowastation starting on a log directory of ${HOURS:-24} hourly files
# (${HOUR_BYTES:-5000000} bytes of the generated receiver stream each, all
# but the last compressed, as --compress keeps them) that an earlier run
# left, against the same start on a new directory, three runs each: the
# wall time from the exec to its "started" line and the CPU it took until
# then. At the start it reads back only the log's last megabytes, to give
# their reports again as events, never the days before.
# Target: the start with the log's tail no more than 0.5 s of CPU above the
# start on a new directory.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
hours=${HOURS:-24}
hour_bytes=${HOUR_BYTES:-5000000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The hourly files and the index of where the stream lies in them, as a run
# that stopped after them writes it.
mkdir "$tmp/logs" "$tmp/new"
"$build/rowa_genstream" "$hour_bytes" > "$tmp/hour.raw"
truncate -s "$hour_bytes" "$tmp/hour.raw"
{
  echo "rowaterm stream index 1"
  for h in $(seq 1 "$hours"); do
    name=$(printf 'T157-%03d.ROW' "$h")
    cp "$tmp/hour.raw" "$tmp/logs/$name"
    [ "$h" -lt "$hours" ] && zstd -q --rm -3 "$tmp/logs/$name"
    echo "mark $name 0 $(((h - 1) * hour_bytes)) 0"
  done
  echo "stop $((hours * hour_bytes)) 0"
} > "$tmp/logs/.rowaterm-stream"

# start DIR: "seconds cpu_seconds" of a station on DIR until it has
# started; it is stopped after.
start() {
  local err="$tmp/station.err" t0 pid cpu
  : > "$err"
  t0=$(date +%s.%N)
  "$build/rowastation" --device="$tmp/no-receiver" --log-dir="$1" --http=127.0.0.1:0 --poll=0 2> "$err" &
  pid=$!
  for _ in $(seq 2000); do grep -q "started on" "$err" && break; sleep 0.005; done
  local t1
  t1=$(date +%s.%N)
  cpu=$(awk '{ print ($14 + $15) / 100 }' "/proc/$pid/stat")
  kill "$pid"
  wait "$pid" || true
  grep -q "started on" "$err" || { echo "station-restart: the station did not start: $(cat "$err")" >&2; exit 1; }
  awk -v a="$t0" -v b="$t1" -v c="$cpu" 'BEGIN { printf "%.3f %.2f\n", b - a, c }'
}

echo "log directory: $hours hours of $hour_bytes bytes, $(du -sh "$tmp/logs" | cut -f1) on disk"
status=0
new_cpu=() tail_cpu=()
for run in 1 2 3; do
  rm -rf "$tmp/new"/* "$tmp/new"/.rowaterm-* 2>/dev/null || true
  read -r nw nc < <(start "$tmp/new")
  read -r tw tc < <(start "$tmp/logs")
  # The run just made left its own stop; the next one starts from the same.
  sed -i "\$s/.*/stop $((hours * hour_bytes)) 0/" "$tmp/logs/.rowaterm-stream"
  printf 'run %d: new directory %s s wall, %s s CPU; with the log'"'"'s tail %s s wall, %s s CPU\n' "$run" "$nw" "$nc" "$tw" "$tc"
  new_cpu+=("$nc")
  tail_cpu+=("$tc")
done
for i in 0 1 2; do
  if awk -v t="${tail_cpu[$i]}" -v n="${new_cpu[$i]}" 'BEGIN { exit !(t - n > 0.5) }'; then
    echo "station-restart: run $((i + 1)) took ${tail_cpu[$i]} s of CPU with the log's tail, over 0.5 s above ${new_cpu[$i]} s" >&2
    status=1
  fi
done
exit $status
