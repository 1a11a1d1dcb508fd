# What every tests/e2e/*.sh script shares, sourced first thing. Not ending in
# .sh, nor beside them: CMake takes each e2e/*.sh for a test.
# The script's $1 is the game.
set -u
export LC_ALL=C.UTF-8
unset LANGUAGE  # the game's texts in French, whatever the tester speaks
BIN=${1:?usage: ${0##*/} path/to/gronak}
[ -x "$BIN" ] || { echo "FAIL: $BIN is not an executable" >&2; exit 1; }

# A fresh server for every case: one being killed can still answer a new
# client for a moment.
SERVERS=0
T=
new_server() {
  [ -n "$T" ] && $T kill-server 2>/dev/null
  SERVERS=$((SERVERS + 1))
  T="tmux -L gronak-$(basename "$0" .sh)-$$-$SERVERS -f /dev/null"
}
WORK=$(mktemp -d)
# The game keeps the game in progress there: never in the tester's own home.
export XDG_STATE_HOME="$WORK/.state"
trap '[ -n "$T" ] && $T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- the pane:" >&2
  $T capture-pane -p >&2 2>/dev/null
  exit 1
}
# poll SECONDS COMMAND...: runs the command every 0.1 s until it succeeds.
poll() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
pane_shows() { $T capture-pane -p 2>/dev/null | grep -qF -- "$1"; }
# wait_for TEXT [CASE] [SECONDS]: the pane shows TEXT anywhere, by default
# within 10 s; CASE names what failed.
wait_for() {
  poll "${3:-10}" pane_shows "$1" || fail "${2:+$2: }never showed '$1'"
}
# wait_file FILE [CASE] [SECONDS]: the pane's shell has written FILE.
wait_file() {
  poll "${3:-10}" test -s "$1" || fail "${2:+$2: }the program did not end"
}
# The 21 cells of every row inside the frame.
screen_rows() { $T capture-pane -p | sed -n 's/^ *│\(.*\)│ *$/\1/p'; }
# settled [CAPTURE [TRIES]]: what CAPTURE (a function; the screen's rows by
# default) prints, once two captures 0.5 s apart agree; fails after TRIES.
settled() {
  local capture=${1:-screen_rows} tries=${2:-20} a b
  for _ in $(seq "$tries"); do
    a=$($capture); sleep 0.5; b=$($capture)
    [ "$a" = "$b" ] && { echo "$a"; return 0; }
  done
  return 1
}

# past_intro [CASE]: a key ends the intro, and the main menu comes up.
past_intro() {
  wait_for "┌─" "${1:-}"
  $T send-keys x
  wait_for "* █ Fight !         X" "${1:-}"
}
# quit_from_menu [CASE]: Esc to the exit screen, and a key on it.
quit_from_menu() {
  $T send-keys Escape
  wait_for "GRONAK version 1.00" "${1:-}"
  $T send-keys q
}
# The game has ended after the exit screen with status 0; $1 is the file its
# pane writes last (the status by default).
expect_clean_exit() {
  poll 10 test -s "${1:-$WORK/status}" || fail "the program did not end after the exit screen"
  [ "$(cat "$WORK/status")" = 0 ] || fail "exit status $(cat "$WORK/status"), expected 0"
}

main_menu="////// GRONAK ///////
******* v1.0 ********
* █ Fight !         X
*   Aide            |
*   Credits         |
*   Quitter         X
*********************
                     "
