# Shared by the receive benchmarks: plays a stream into a pseudo-terminal
# (rowa_ptyfeed) read by rowaterm or picocom, each running in a tmux server
# of its own, and measures the reader and its tmux while the bytes flow.
# Source it from the top of the tree with $build set to the build
# directory; it makes sure picocom is there and gives a scratch directory
# $tmp, removed on exit.

command -v picocom > /dev/null && command -v ser2net > /dev/null && command -v socat > /dev/null ||
  scripts/install-deps
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Total CPU nanoseconds of all threads of process $1.
cpu_ns() {
  local sum=0 f
  for f in /proc/"$1"/task/*/schedstat; do
    read -r ns _ < "$f" 2>/dev/null && sum=$((sum + ns))
  done
  echo "$sum"
}

# Context switches (voluntary and forced) of all threads of process $1.
ctx_switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { print s + 0 }'
}

now_s() { date +%s.%N; }

# gen_stream BYTES FILE: exactly BYTES of the generated receiver stream.
gen_stream() { "$build/rowa_genstream" "$1" > "$2" && truncate -s "$1" "$2"; }

# True while a socket listens on 127.0.0.1 port $1 (four hex digits).
listening() { awk -v h="0100007F:$1" '$2 == h && $4 == "0A" { f = 1 } END { exit !f }' /proc/net/tcp; }

# serve_tcp SLAVE DIR: starts ser2net (pid in DIR/ser2net.pid) offering
# SLAVE raw on a free loopback port, waits until it listens and prints the
# port.
serve_tcp() {
  local slave=$1 d=$2 port
  local hex
  while :; do
    port=$((40000 + RANDOM % 20000))
    hex=$(printf '%04X' "$port")
    listening "$hex" || break
  done
  printf 'connection: &bench\n  accepter: tcp,127.0.0.1,%s\n  connector: serialdev,%s,115200n81,local\n' \
    "$port" "$slave" > "$d/ser2net.yaml"
  ser2net -n -u -c "$d/ser2net.yaml" -P "$d/ser2net.pid.file" > "$d/ser2net.out" 2>&1 &
  echo $! > "$d/ser2net.pid"
  for _ in $(seq 100); do
    listening "$hex" && break
    sleep 0.05
  done
  echo "$port"
}

# feed_case TOOL STREAM CHUNK INTERVAL_US
# Runs TOOL (rowaterm or picocom) on a fresh pseudo-terminal, plays STREAM
# into it and prints one line of figures:
#   seconds cpu_tool_ns cpu_tmux_ns switches log_bytes identical(0/1)
# where seconds run from the first write to the last growth of the log.
feed_case() {
  local tool=$1 stream=$2 chunk=$3 interval=$4
  local d sock size slave cmd pid server
  d=$(mktemp -d)
  sock="rowa-bench-$$-$RANDOM"
  size=$(stat -c %s "$stream")
  mkfifo "$d/hold"
  "$build/rowa_ptyfeed" "$stream" "$chunk" "$interval" "$d/slave" < "$d/hold" > "$d/feed.out" &
  local feeder=$!
  exec 9> "$d/hold"
  for _ in $(seq 100); do [ -s "$d/slave" ] && break; sleep 0.05; done
  slave=$(cat "$d/slave")
  local port server2net=""
  case $tool in
    rowaterm) cmd="exec $build/rowaterm -c1 --device=$slave -f$d/log" ;;
    picocom) cmd="exec picocom -q -b 115200 --logfile $d/log $slave" ;;
    # Over TCP: ser2net serves the pseudo-terminal in raw mode on a loopback
    # port, and the tool connects to it.
    rowaterm-tcp | socat-tcp)
      port=$(serve_tcp "$slave" "$d")
      server2net=$(cat "$d/ser2net.pid")
      case $tool in
        rowaterm-tcp) cmd="exec $build/rowaterm --device=tcp:127.0.0.1:$port -f$d/log" ;;
        socat-tcp) cmd="exec socat -u TCP:127.0.0.1:$port CREATE:$d/log" ;;
      esac ;;
  esac
  tmux -L "$sock" new-session -d -s b -x 80 -y 25 "$cmd"
  pid=$(tmux -L "$sock" display-message -p -t b '#{pane_pid}')
  server=$(tmux -L "$sock" display-message -p '#{pid}')

  # The feeder starts half a second after the reader set the line raw.
  for _ in $(seq 400); do [ -s "$d/feed.out" ] && break; sleep 0.02; done
  local t0 c0 s0 m0
  t0=$(now_s); c0=$(cpu_ns "$pid"); m0=$(cpu_ns "$server"); s0=$(ctx_switches "$pid")

  # Samples every 0.1 s; the figures are those of the last sample at which
  # the log had grown (or the writing had not yet ended).
  local last_size=-1 t1=$t0 c1=$c0 m1=$m0 s1=$s0 stable=0 cur
  while :; do
    sleep 0.1
    cur=$(stat -c %s "$d/log" 2>/dev/null || echo 0)
    if [ "$cur" != "$last_size" ] || [ "$(wc -l < "$d/feed.out")" -lt 2 ]; then
      last_size=$cur; stable=0
      t1=$(now_s); c1=$(cpu_ns "$pid"); m1=$(cpu_ns "$server"); s1=$(ctx_switches "$pid")
    else
      stable=$((stable + 1))
    fi
    [ "$cur" -ge "$size" ] && [ "$(wc -l < "$d/feed.out")" -ge 2 ] && break
    [ "$stable" -ge 30 ] && break
  done

  case $tool in
    rowaterm*) tmux -L "$sock" send-keys -t b Escape; sleep 0.2; tmux -L "$sock" send-keys -t b Escape ;;
    picocom) tmux -L "$sock" send-keys -t b C-a C-x ;;
    socat-tcp) kill "$pid" ;;
  esac
  for _ in $(seq 100); do [ -e /proc/"$pid" ] || break; sleep 0.05; done
  tmux -L "$sock" kill-server 2>/dev/null || true
  [ -n "$server2net" ] && kill "$server2net" 2>/dev/null || true
  exec 9>&-
  wait "$feeder" 2>/dev/null || true
  local same=0 logged=0
  [ -f "$d/log" ] && logged=$(stat -c %s "$d/log")
  cmp -s "$d/log" "$stream" && same=1
  awk -v a="$t0" -v b="$t1" -v c="$((c1 - c0))" -v m="$((m1 - m0))" -v s="$((s1 - s0))" \
      -v l="$logged" -v i="$same" 'BEGIN { printf "%.3f %d %d %d %d %d\n", b - a, c, m, s, l, i }'
  rm -rf "$d"
}
