#!/usr/bin/env bash
# A terminal too small for the screen says how much room it needs; the game
# goes on meanwhile and shows up whole once the terminal is large enough.
source "$(dirname "$0")/lib/tmux.bash"

resize() { $T resize-window -t game -x "$1" -y "$2"; }

new_server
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
[ "$(screen_rows)" = "$main_menu" ] || fail "the menu after growing the terminal is not exact:
$(screen_rows)"

# Shrinking below the frame and growing again redraws the same screen.
$T send-keys Down
wait_for "* █ Aide            |"
resize 40 10
wait_for "have 40×10"
resize 47 11
wait_for "* █ Aide            |"
expected=$(printf '%s\n' "$main_menu" | sed 's/^\* █ Fight/*   Fight/; s/^\*   Aide/* █ Aide/')
[ "$(screen_rows)" = "$expected" ] || fail "the menu after shrinking and growing is not exact:
$(screen_rows)"
$T capture-pane -p | grep -qF 'c:CTRL o:OPTN v:VARS u:^ p:F6 Enter:EXE Esc:ESC' ||
  fail "the key legend does not fit in the smallest terminal that should hold it"

quit_from_menu
poll 10 test -s "$WORK/status"
[ "$(cat "$WORK/status" 2>/dev/null)" = 0 ] || fail "the program did not end with status 0"

# Mid-fight, at the game's own pace: the bout goes on while the terminal is
# too small, and growing it again shows the whole bout, frame and legend.
new_server
$T new-session -d -s game -x 80 -y 24 "TERM=tmux-256color '$BIN' --seed 3; sleep 600"
wait_for "┌─"
$T send-keys x
menu_up() { screen_rows | grep -qF "* █ Fight !"; }
poll 10 menu_up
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

# A bout that has come to rest (the level-1 opponent settles on guard four
# columns away when nobody presses a key) comes back exactly as it was, and
# nothing of it is lost: leaving and resuming it shows the same fighters.
new_server
$T new-session -d -s game -x 80 -y 24 "TERM=tmux-256color '$BIN' --seed 3 --speed 20; sleep 600"
past_intro "a bout at rest"
$T send-keys Enter
wait_for "Vies : 3" "a bout at rest"
$T send-keys Enter
wait_for "<<Health>>" "a bout at rest"
at_rest() {
  local a b
  a=$(screen_rows); sleep 0.7; b=$(screen_rows)
  [ "$a" = "$b" ] && echo "$a" | sed -n 4p | grep -q '0'
}
poll 20 at_rest || fail "the level-1 bout never came to rest"
before=$(screen_rows)
resize 30 8
wait_for "have 30×8" "a bout at rest"
sleep 0.5
resize 80 24
wait_for "<<Health>>" "a bout at rest"
[ "$(screen_rows)" = "$before" ] || fail "the bout at rest came back changed:
$before
---
$(screen_rows)"
$T send-keys Escape
wait_for "Retour au jeu" "a bout at rest"
$T send-keys Enter
wait_for "Vies : 3" "a bout at rest"
$T send-keys Enter
wait_for "<<Health>>" "a bout at rest"
sleep 0.5
[ "$(screen_rows | sed -n 2,6p)" = "$(echo "$before" | sed -n 2,6p)" ] || fail "the resumed bout is not the one left:
$before
---
$(screen_rows)"

echo "ok: terminal size"
