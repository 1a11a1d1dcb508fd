#!/usr/bin/env bash
# F2 and F4 act when pressed, in a pause too: at --speed 1000 the intro's
# pictures last 40 s, and the quick save and its load come at once, the
# load starting the intro again from its first picture.
source "$(dirname "$0")/lib/tmux.bash"

new_server
$T new-session -d -x 80 -y 24 "env LC_ALL=C.UTF-8 TERM=tmux-256color \"$BIN\" --speed 1000; sleep 600"
wait_for "┌─" "the intro"
$T send-keys F2
wait_for "Sauvegarde faite" "F2 in the intro" 1
$T send-keys F4
wait_for "Sauvegarde reprise" "F4 in the intro" 1
echo "PASS"
