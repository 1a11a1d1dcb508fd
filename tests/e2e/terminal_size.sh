#!/usr/bin/env bash
# A terminal too small for the screen's frame (23 x 10) says how much room it
# needs; the game goes on meanwhile and shows up whole once the terminal is
# large enough. Any window that holds the frame plays the whole game, with as
# much of the key legend as fits under it.
source "$(dirname "$0")/lib/tmux.bash"

resize() { $T resize-window -t game -x "$1" -y "$2"; }

# pane_is TEXT: the whole pane, row for row (blanks at the ends of rows
# aside), is TEXT: nothing is drawn outside what is expected.
pane_is() { [ "$($T capture-pane -p)" = "$1" ]; }
# The main menu in its frame, each row after $1 blanks.
menu_frame() {
  local pad
  pad=$(printf '%*s' "$1" '')
  printf '%s┌─────────────────────┐\n' "$pad"
  printf '%s\n' "$main_menu" | sed "s/^/$pad│/; s/\$/│/"
  printf '%s└─────────────────────┘' "$pad"
}
legend='c:CTRL o:OPTN v:VARS u:^ p:F6 Enter:EXE Esc:ESC'

new_server
$T new-session -d -s game -x 16 -y 6 \
  "TERM=tmux-256color '$BIN' --speed 0; echo \$? > '$WORK/status'; sleep 600"
wait_for "Trop petit"
wait_for "il faut 23×10"
wait_for "il y a 16×6"
$T capture-pane -p | grep -q '[┌│]' && fail "a frame was drawn in a terminal too small for it"

# The game is not held up: the intro's key is taken while nothing is shown.
$T send-keys x
resize 80 24
wait_for "////// GRONAK ///////"
[ "$(screen_rows)" = "$main_menu" ] || fail "the menu after growing the terminal is not exact:
$(screen_rows)"

# The frame alone fits to the last cell; wider and taller windows add the
# legend, in two lines or in one, and one column short of the frame is too
# small.
resize 23 10
poll 10 pane_is "$(menu_frame 0)" || fail "23×10 is not the frame alone"
resize 22 10
wait_for "il y a 22×10"
$T capture-pane -p | grep -q '[┌│]' && fail "a frame was drawn in a 22×10 terminal"
resize 30 12
poll 10 pane_is "$(menu_frame 3)
c:CTRL o:OPTN v:VARS u:^ p:F6
      Enter:EXE Esc:ESC" || fail "30×12 is not the frame with the legend in two lines"
resize 47 11
poll 10 pane_is "$(menu_frame 12)
$legend" || fail "47×11 is not the frame with the legend whole"

# Shrinking below the frame and growing again redraws the same screen.
$T send-keys Down
wait_for "* █ Aide            |"
resize 40 9
wait_for "il y a 40×9"
resize 47 11
wait_for "* █ Aide            |"
expected=$(printf '%s\n' "$main_menu" | sed 's/^\* █ Fight/*   Fight/; s/^\*   Aide/* █ Aide/')
[ "$(screen_rows)" = "$expected" ] || fail "the menu after shrinking and growing is not exact:
$(screen_rows)"
$T capture-pane -p | grep -qxF "$legend" ||
  fail "the key legend is not whole in the smallest terminal that holds it on one line"

quit_from_menu
poll 10 test -s "$WORK/status"
[ "$(cat "$WORK/status" 2>/dev/null)" = 0 ] || fail "the program did not end with status 0"

# The whole game in the smallest window: the intro's pictures shaded into
# the frame (never the notice), the menu, a bout and the exit screen.
new_server
$T new-session -d -s game -x 23 -y 10 \
  "TERM=tmux-256color '$BIN' --seed 3; echo \$? > '$WORK/status'; sleep 600"
wait_for "┌─" "23×10"
intro_shows() {
  local pane
  pane=$($T capture-pane -p)
  echo "$pane" | grep -q "Trop petit" && fail "23×10: the intro showed the size notice"
  echo "$pane" | grep -q '[░▒▓█]'
}
poll 10 intro_shows || fail "23×10: the intro's pictures never showed in the frame"
for _ in $(seq 10); do intro_shows || true; sleep 0.1; done
$T send-keys x
poll 10 pane_is "$(menu_frame 0)" || fail "23×10: the menu is not the frame alone"
$T send-keys Enter
wait_for "Vies : 3" "23×10"
$T send-keys Enter
wait_for "<<Health>>" "23×10"
$T send-keys c o v
sleep 0.5
pane=$($T capture-pane -p)
[ "$(echo "$pane" | wc -l)" = 10 ] &&
  [ "$(echo "$pane" | sed -n 1p)" = "┌─────────────────────┐" ] &&
  [ "$(echo "$pane" | sed -n 10p)" = "└─────────────────────┘" ] &&
  [ "$(echo "$pane" | sed -n 2p)" = "│***** Level 1 *****  │" ] &&
  [ "$(echo "$pane" | sed -n 8p)" = "│ZZZZZZZZZZZZZZZZZZZZZ│" ] ||
  fail "23×10: the bout is not its frame alone"
$T send-keys Escape
wait_for "Retour au jeu" "23×10"
quit_from_menu "23×10"
expect_clean_exit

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
wait_for "il y a 30×8"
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
wait_for "il y a 30×8" "a bout at rest"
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
