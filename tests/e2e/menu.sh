#!/usr/bin/env bash
# The main menu in a real terminal: the screen inside the frame, the marker
# moving with the arrows, Esc to the exit screen, a key to quit, and the
# terminal's modes as they were.
set -u
export LC_ALL=C.UTF-8
BIN=${1:?usage: menu.sh path/to/gronak}
[ -x "$BIN" ] || { echo "FAIL: $BIN is not an executable" >&2; exit 1; }

T="tmux -L gronak-menu-$$ -f /dev/null"
WORK=$(mktemp -d)
trap '$T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- the pane:" >&2
  $T capture-pane -p >&2 2>/dev/null
  exit 1
}
# Waits up to 10 s for the pane to show a text.
wait_for() {
  for _ in $(seq 100); do
    $T capture-pane -p 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "never showed '$1'"
}
# The 21 cells of every row inside the frame.
screen_rows() { $T capture-pane -p | sed -n 's/^ *│\(.*\)│ *$/\1/p'; }
expect_marker_on() {
  wait_for "$2"
  local row
  row=$(screen_rows | sed -n "${1}p")
  [ "$row" = "$2" ] || fail "row $1 reads '$row', expected '$2'"
}

# A shell in the pane saves the terminal's modes before and after the game.
$T new-session -d -x 80 -y 24 \
  "stty -g > '$WORK/before'; LC_ALL=C.UTF-8 TERM=tmux-256color '$BIN' --speed 0; echo \$? > '$WORK/status'; stty -g > '$WORK/after'; sleep 600"

wait_for "┌─"
# Any key gets past the intro, and does nothing in the menu.
$T send-keys x
wait_for "////// GRONAK ///////"

expected="////// GRONAK ///////
******* v1.0 ********
* █ Fight !         X
*   Aide            |
*   Credits         |
*   Quitter         X
*********************
                     "
[ "$(screen_rows)" = "$expected" ] || fail "the menu is not exact:
$(screen_rows)"
$T capture-pane -p | grep -qx ' *┌─\{21\}┐ *' || fail "no top border of 21 cells"
$T capture-pane -p | grep -qx ' *└─\{21\}┘ *' || fail "no bottom border of 21 cells"
$T capture-pane -p | grep -qF 'Enter:EXE Esc:ESC' || fail "no key legend under the screen"

# The marker wraps both ways; other keys leave it in place.
$T send-keys Up
expect_marker_on 6 "* █ Quitter         X"
$T send-keys Down
expect_marker_on 3 "* █ Fight !         X"
$T send-keys Down Down
expect_marker_on 5 "* █ Credits         |"
$T send-keys z
sleep 0.2
expect_marker_on 5 "* █ Credits         |"
$T send-keys Down Down
expect_marker_on 3 "* █ Fight !         X"

$T send-keys Escape
wait_for "GRONAK version 1.00"
$T send-keys q
for _ in $(seq 100); do [ -s "$WORK/after" ] && break; sleep 0.1; done
[ -s "$WORK/after" ] || fail "the program did not end after the exit screen"
[ "$(cat "$WORK/status")" = 0 ] || fail "exit status $(cat "$WORK/status"), expected 0"
cmp -s "$WORK/before" "$WORK/after" || fail "stty -g changed: $(cat "$WORK/before") -> $(cat "$WORK/after")"
echo "ok: menu"
