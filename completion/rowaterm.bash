# Bash completion for rowaterm, rowasim, rowadump and rowastation. The options come from
# each program's --help (one line an option), so they never fall behind the
# program; the serial devices after --device= come from rowaterm --list.

# The options that the help of program $1 lists: "--device=" for
# "--device=PATH", "-f" for "-fNAME", both of "-c1, -c2".
_rowa_options() {
  "$1" --help 2>/dev/null | awk '
    /^  -/ {
      line = substr($0, 3)
      sub(/  .*/, "", line)
      n = split(line, opts, /, /)
      for (i = 1; i <= n; i++) {
        o = opts[i]
        if (o ~ /=/) sub(/=.*/, "=", o)
        else sub(/[A-Z]+$/, "", o)
        sub(/ .*/, "", o)
        print o
      }
    }' | LC_ALL=C sort -u
}

# What the help of program $1 shows after "$2=" ("FILE", "gpx|csv").
_rowa_value_hint() {
  "$1" --help 2>/dev/null | awk -v opt="$2=" '
    index($0, "  " opt) == 1 {
      v = substr($0, length(opt) + 3)
      sub(/ .*/, "", v)
      print v
      exit
    }'
}

_rowa_complete() {
  local cmd=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]-} opt= prefix=
  # Readline splits "--device=PATH" at the '=' (it is in COMP_WORDBREAKS),
  # so the value is a word of its own; without that split it is not.
  if [[ $cur == "=" ]]; then
    opt=$prev
    cur=
  elif [[ $prev == "=" && $COMP_CWORD -ge 2 ]]; then
    opt=${COMP_WORDS[COMP_CWORD-2]}
  elif [[ $cur == --*=* ]]; then
    opt=${cur%%=*}
    prefix=$opt=
    cur=${cur#*=}
  elif [[ $prev == --device ]]; then
    opt=$prev
  fi

  COMPREPLY=()
  case $opt in
    --device)
      if [[ ${cmd##*/} == rowaterm ]]; then
        local devices
        devices=$("$cmd" --list 2>/dev/null | awk '$1 ~ /^\// { print $1 }')
        # tcp:HOST:PORT reaches a receiver behind a serial port server.
        COMPREPLY=($(compgen -W "$devices tcp:" -- "$cur"))
        [[ ${COMPREPLY[*]} == tcp: ]] && compopt -o nospace 2>/dev/null
        # Not a listed device (a pseudo-terminal, say): any path.
        [[ ${#COMPREPLY[@]} -eq 0 ]] && COMPREPLY=($(compgen -f -- "$cur"))
        COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
        return
      fi
      ;;
  esac
  # The value of another option: its choices (the lower-case words of
  # "gpx|csv", "X|max"), file names for a FILE or PATH, else nothing.
  if [[ -n $opt ]]; then
    local hint words
    hint=$(_rowa_value_hint "$cmd" "$opt")
    words=$(tr '|' '\n' <<<"$hint" | grep -E '^[a-z][a-z0-9-]*$')
    if [[ -n $words ]]; then
      COMPREPLY=($(compgen -W "$words" -- "$cur"))
    elif [[ $hint == FILE || $hint == PATH ]]; then
      COMPREPLY=($(compgen -f -- "$cur"))
      compopt -o filenames 2>/dev/null
    fi
    COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    return
  fi

  case $cur in
    -f*)
      if [[ ${cmd##*/} == rowaterm ]]; then
        # -fNAME: the log file's name follows the option without a blank.
        COMPREPLY=($(compgen -f -P -f -- "${cur#-f}"))
        compopt -o filenames 2>/dev/null
        return
      fi
      ;;
    -*)
      COMPREPLY=($(compgen -W "$(_rowa_options "$cmd")" -- "$cur"))
      [[ ${#COMPREPLY[@]} -eq 1 && $COMPREPLY == *= ]] && compopt -o nospace 2>/dev/null
      return
      ;;
  esac
  # rowadump decodes log files; the others take no other arguments.
  if [[ ${cmd##*/} == rowadump ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
  fi
}

complete -F _rowa_complete rowaterm rowasim rowadump rowastation
