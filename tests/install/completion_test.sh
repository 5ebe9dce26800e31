#!/usr/bin/env bash
# The bash completion, called as bash calls it: options from each program's
# --help, serial devices after --device= (from a stand-in rowaterm whose
# --list is fixed), log file names after -f, files for rowadump.
set -uo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
. "$source/completion/rowaterm.bash"

mkdir "$work/bin"
cat >"$work/bin/rowaterm" <<STANDIN
#!/bin/sh
if [ "\$1" = --list ]; then
  echo "/dev/serial/by-id/usb-FTDI_A1-if00-port0 -> /dev/ttyUSB0"
  echo "/dev/ttyUSB0 (in use)"
  echo "/dev/ttyS0"
  exit 0
fi
exec "$build/rowaterm" "\$@"
STANDIN
chmod +x "$work/bin/rowaterm"
cd "$work"
touch T157-026.ROW T157-027.ROW sent.bin

fail=0
# expect "REPLIES" WORD... : completes the last WORD of the command line;
# the replies are compared in sorted order, as bash shows them.
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _rowa_complete "$1" 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ')
  want=$(tr ' ' '\n' <<<"$want" | LC_ALL=C sort | paste -sd' ')
  if [ "$got" != "$want" ]; then
    echo "completing '$*': got '$got', want '$want'" >&2
    fail=1
  fi
}

term=$work/bin/rowaterm
expect "--device=" "$term" --dev
expect "--help" "$term" --he
expect "-c1 -c2" "$term" -c
expect "--line= --list" "$term" --li
expect "--line=" "$term" --lin
expect "--replay=" "$term" --rep
# Readline splits at '=': the value is a word of its own, or the cursor
# stands right after the '='.
expect "/dev/serial/by-id/usb-FTDI_A1-if00-port0 /dev/ttyUSB0 /dev/ttyS0 tcp:" "$term" --device =
expect "tcp:" "$term" --device = t
expect "/dev/ttyUSB0" "$term" --device = /dev/ttyU
expect "/dev/ttyS0" "$term" --device /dev/ttyS
# Without the split, the option stays in front of each reply.
expect "--device=/dev/ttyUSB0" "$term" --device=/dev/ttyU
# An unlisted device path is completed as a file name.
expect "$work/T157-026.ROW" "$term" --device = "$work/T157-026"
expect "-fT157-026.ROW -fT157-027.ROW" "$term" -fT157
expect "" "$term" somefile

expect "--lat= --link= --lon= --lose-etx" "$build/rowasim" --l
expect "--fixed-time=" "$build/rowasim" --fix
expect "" "$build/rowasim" --lat = 4
expect "--from= --gap= --help --json --summary --to= --track= --version -h" "$build/rowadump" -
expect "--out= --outage=" "$build/rowasim" --ou
expect "--delay= --duration=" "$build/rowasim" --d
expect "--tcp=" "$build/rowasim" --t
expect "T157-026.ROW T157-027.ROW" "$build/rowadump" T157
# Option values: the choices the help lists, or file names.
expect "gpx csv" "$build/rowadump" --track =
expect "--track=csv" "$build/rowadump" --track=c
expect "T157-026.ROW T157-027.ROW" "$term" --replay = T157
expect "max" "$term" --speed = m
expect "sent.bin" "$build/rowasim" --record = sen
expect "--line= --listen= --listen-ro=" "$build/rowastation" --li
expect "--simulate" "$build/rowastation" --sim
expect "T157-026.ROW T157-027.ROW" "$build/rowastation" --device = T157

[ $fail -eq 0 ] && echo "completion: ok"
exit $fail
