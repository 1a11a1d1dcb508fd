#!/usr/bin/env bash
# The main menu in a real terminal: the screen inside the frame, the marker
# moving with the arrows, Esc to the exit screen, a key to quit, and the
# terminal's modes as they were.
source "$(dirname "$0")/lib/tmux.bash"

expect_marker_on() {
  wait_for "$2"
  local row
  row=$(screen_rows | sed -n "${1}p")
  [ "$row" = "$2" ] || fail "row $1 reads '$row', expected '$2'"
}

# A shell in the pane saves the terminal's modes before and after the game.
new_server
$T new-session -d -x 80 -y 24 \
  "stty -g > '$WORK/before'; LC_ALL=C.UTF-8 TERM=tmux-256color '$BIN' --speed 0; echo \$? > '$WORK/status'; stty -g > '$WORK/after'; sleep 600"

wait_for "┌─"
# Any key gets past the intro, and does nothing in the menu.
$T send-keys x
wait_for "////// GRONAK ///////"

[ "$(screen_rows)" = "$main_menu" ] || fail "the menu is not exact:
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
# Arrows in either escape form, whatever the terminal's description lists:
# ESC [ B (cursor mode) and ESC O A (application mode).
$T send-keys -H 1b 5b 42
expect_marker_on 4 "* █ Aide            |"
$T send-keys -H 1b 4f 41
expect_marker_on 3 "* █ Fight !         X"

quit_from_menu
expect_clean_exit "$WORK/after"
cmp -s "$WORK/before" "$WORK/after" || fail "stty -g changed: $(cat "$WORK/before") -> $(cat "$WORK/after")"
echo "ok: menu"
