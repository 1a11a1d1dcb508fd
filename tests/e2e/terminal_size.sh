#!/usr/bin/env bash
# A terminal too small for the screen says how much room it needs; the game
# goes on meanwhile and shows up whole once the terminal is large enough.
set -u
export LC_ALL=C.UTF-8
BIN=${1:?usage: terminal_size.sh path/to/gronak}
[ -x "$BIN" ] || { echo "FAIL: $BIN is not an executable" >&2; exit 1; }

T="tmux -L gronak-size-$$ -f /dev/null"
WORK=$(mktemp -d)
trap '$T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- the pane:" >&2
  $T capture-pane -p >&2 2>/dev/null
  exit 1
}
wait_for() {
  for _ in $(seq 100); do
    $T capture-pane -p 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "never showed '$1'"
}
screen_rows() { $T capture-pane -p | sed -n 's/^ *│\(.*\)│ *$/\1/p'; }
resize() { $T resize-window -t game -x "$1" -y "$2"; }

menu="////// GRONAK ///////
******* v1.0 ********
* █ Fight !         X
*   Aide            |
*   Credits         |
*   Quitter         X
*********************
                     "

$T new-session -d -s game -x 16 -y 6 \
  "TERM=tmux-256color '$BIN' --speed 0; echo \$? > '$WORK/status'; sleep 600"
wait_for "Window too small"
wait_for "have 16×6"
$T capture-pane -p | grep -q '[┌│]' && fail "a frame was drawn in a terminal too small for it"

# The game is not held up: the intro's key is taken while nothing is shown,
# and the menu, hidden, asks for the room of the text screen.
$T send-keys x
wait_for "need 47×11"
resize 80 24
wait_for "////// GRONAK ///////"
[ "$(screen_rows)" = "$menu" ] || fail "the menu after growing the terminal is not exact:
$(screen_rows)"

# Shrinking below the frame and growing again redraws the same screen.
$T send-keys Down
wait_for "* █ Aide            |"
resize 40 10
wait_for "have 40×10"
resize 47 11
wait_for "* █ Aide            |"
expected=$(printf '%s\n' "$menu" | sed 's/^\* █ Fight/*   Fight/; s/^\*   Aide/* █ Aide/')
[ "$(screen_rows)" = "$expected" ] || fail "the menu after shrinking and growing is not exact:
$(screen_rows)"
$T capture-pane -p | grep -qF 'c:CTRL o:OPTN v:VARS u:^ p:F6 Enter:EXE Esc:ESC' ||
  fail "the key legend does not fit in the smallest terminal that should hold it"

$T send-keys Escape
wait_for "GRONAK version 1.00"
$T send-keys q
for _ in $(seq 100); do [ -s "$WORK/status" ] && break; sleep 0.1; done
[ "$(cat "$WORK/status" 2>/dev/null)" = 0 ] || fail "the program did not end with status 0"

# Mid-fight, at the game's own pace: the bout goes on while the terminal is
# too small, and growing it again shows the whole bout, frame and legend.
$T kill-server 2>/dev/null
T="tmux -L gronak-size-fight-$$ -f /dev/null"
$T new-session -d -s game -x 80 -y 24 "TERM=tmux-256color '$BIN' --seed 3; sleep 600"
wait_for "┌─"
$T send-keys x
for _ in $(seq 100); do screen_rows | grep -qF "* █ Fight !" && break; sleep 0.1; done
$T send-keys Enter
wait_for "Vies : 3"
$T send-keys Enter
wait_for "<<Health>>"
resize 30 8
wait_for "have 30×8"
sleep 0.5
resize 80 24
wait_for "<<Health>>"
rows=$(screen_rows)
bout_is_whole() {
  [ "$(echo "$rows" | wc -l)" = 8 ] &&
    [ "$(echo "$rows" | sed -n 1p)" = "***** Level 1 *****  " ] &&
    echo "$rows" | sed -n 2p | grep -qE '^ [-0-9 ]{3} <<Health>> [-0-9 ]{4} $' &&
    echo "$rows" | sed -n 4,6p | grep -qE '[^ ]' &&
    [ "$(echo "$rows" | sed -n 7p)" = "ZZZZZZZZZZZZZZZZZZZZZ" ] &&
    [ "$(echo "$rows" | sed -n 8p)" = "                     " ]
}
bout_is_whole || fail "the bout did not come back whole after the terminal grew:
$rows"
$T capture-pane -p | grep -qx ' *┌─\{21\}┐ *' || fail "no top border after the terminal grew"
$T capture-pane -p | grep -qF 'Enter:EXE Esc:ESC' || fail "no key legend after the terminal grew"

echo "ok: terminal size"
