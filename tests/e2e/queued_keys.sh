#!/usr/bin/env bash
# Keys pressed during a long pause wait their turn: typed while the intro
# plays, they neither cut it short nor get lost, and are handled afterwards
# in the order they were typed.
source "$(dirname "$0")/lib/tmux.bash"

new_server
$T new-session -d -x 80 -y 24 "TERM=tmux-256color '$BIN' --speed 100; sleep 600"
wait_for "┌─"
# One key for the intro's own wait, then "down" and [EXE] for the menu.
$T send-keys x Down Enter
sleep 1
pane_shows "GRONAK ///" && fail "the intro was cut short by the keys typed during it"
# About 4 s of pictures, then the keys are read: the help menu opens.
wait_for "******* Aide ********" "keys typed during the intro" 15
[ "$(screen_rows | sed -n 3p)" = "* █ Commandes       X" ] || fail "the help menu is not as expected:
$(screen_rows)"
echo "queued keys: ok"
