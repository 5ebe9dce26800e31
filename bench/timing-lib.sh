# Shared by the benchmarks that time whole commands.

# The best wall time of three runs of the command "$@", in seconds.
best() {
  local b=""
  for _ in 1 2 3; do
    local s e
    s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N)
    b=$(echo "$s $e ${b:-999}" | awk '{t=$2-$1; print (t<$3)?t:$3}')
  done
  echo "$b"
}

# The best user+system time of five runs of "$@" on processor 0, in seconds
# (CPU time, so that other load on the machine does not count).
best_cpu() {
  local b=999 t
  for _ in 1 2 3 4 5; do
    t=$( { TIMEFORMAT='%U %S'; time taskset -c 0 "$@" > /dev/null; } 2>&1 | awk '{print $1 + $2}')
    b=$(awk -v t="$t" -v b="$b" 'BEGIN { print (t < b) ? t : b }')
  done
  echo "$b"
}

# Makes $tmp, a temporary folder removed at exit, with the generated stream
# of ${SIZE:-50000000} bytes from the build in $1 as $tmp/stream.raw, and
# says how long it came out.
bench_stream() {
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  "$1/rowa_genstream" "${SIZE:-50000000}" > "$tmp/stream.raw"
  echo "stream: $(stat -c %s "$tmp/stream.raw") bytes"
}

# The peak memory of the command "$@", in kB.
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -1; }
