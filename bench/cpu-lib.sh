# Shared by the CPU benchmarks: finding a started process and measuring it.
# Source it with $seconds set to the length of a measurement.

# The process id of the first process whose command line matches the
# pattern $1, waiting up to 5 s for it to appear; empty when none did.
pid_of() {
  local pid=""
  for _ in $(seq 50); do
    pid=$(pgrep -f "$1" | head -n1 || true)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  echo "$pid"
}

# Percent of one core that process $1 used over $seconds.
cpu_percent() {
  local t0 t1
  t0=$(awk '{print $14 + $15}' "/proc/$1/stat")
  sleep "$seconds"
  t1=$(awk '{print $14 + $15}' "/proc/$1/stat")
  awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / hz / s * 100 }'
}
