#!/usr/bin/env bash
# What the terminal shows around a jump and in a playback: F3 from the menu,
# ← while paused and Home all bring back the intro's last picture exactly as
# it was first drawn, no letter of the legend left in it; the legend names
# F2, F3 and F4 in a game and the playback's keys in a playback; what a
# playback is doing (paused, its pace, its end) stays shown while it lasts.
source "$(dirname "$0")/lib/tmux.bash"
REPLAYS=$(cd "$(dirname "$0")/../replays" && pwd)

start() {  # start ARGS...: the game in a fresh 80 x 24 pane
  new_server
  $T new-session -d -x 80 -y 24 "env LC_ALL=C.UTF-8 TERM=tmux-256color \"$BIN\" $*; sleep 600"
}
pane() { $T capture-pane -p; }
frame() { pane | sed -n '/┌/,/└/p'; }
# The whole pane settled, the legend under the frame included.
pane_settled() { settled pane 30; }
# becomes WHAT TEXT CASE: WHAT (pane or frame) shows TEXT within 5 s.
becomes() {
  local now
  for _ in $(seq 50); do
    now=$($1)
    [ "$now" = "$2" ] && return 0
    sleep 0.1
  done
  fail "$3: the $1 is
$now
not
$2"
}
legend="c:CTRL o:OPTN v:VARS u:^ p:F6 Enter:EXE Esc:ESC F2:sauver F3:revenir F4:charger"
playback_keys="espace:pause Gauche/Droite:pas +/-:vitesse Origine:debut t:reprendre q:sortir"

# 1. A game: F3 with nothing to rewind says so; the intro's last picture as
#    first drawn; F3 from the menu brings it back, and nothing else.
start
wait_for "┌─" "F3 in the intro"
$T send-keys F3
wait_for "Rien a rembobiner" "F3 in the intro" 2
intro=$(pane_settled) || fail "the intro never settled"
grep -qF "$legend" <<<"$intro" || fail "the game's legend does not name F2, F3 and F4:
$intro"
$T send-keys x
wait_for "* █ Fight !         X" "the menu"
$T send-keys F3
becomes pane "$intro" "F3 from the menu"
intro_frame=$(sed -n '/┌/,/└/p' <<<"$intro")

# A picture's frame holds braille cells and blanks, nothing of the legend.
# picture_only CASE
picture_only() {
  local now
  for _ in $(seq 50); do
    now=$(frame)
    [ "$(wc -l <<<"$now")" = 18 ] && ! grep -q '[A-Za-z0-9:^+/=-]' <<<"$now" && return 0
    sleep 0.1
  done
  fail "$1: the frame is not the picture alone:
$now"
}

# 2. A playback: its keys, not the game's; paused stays said past a notice's
#    three seconds; a step forward shows the intro's last picture as it was
#    drawn; back to the first key press (←) and Home go to the intro's start,
#    and show its picture alone.
start --replay "$REPLAYS/won_bout.rec"
wait_for "Lecture 1x" "the playback's state"
wait_for "$playback_keys" "the playback's keys"
pane | grep -qF "c:CTRL" && fail "a playback's legend names the game's keys"
$T send-keys Space
wait_for "Pause 1x" "pause"
sleep 4
pane | grep -qF "Pause 1x" || fail "'Pause 1x' went while the playback was still paused"
$T send-keys +
wait_for "Pause 2x" "faster while paused"
$T send-keys Right
becomes frame "$intro_frame" "a step to the intro's key"
$T send-keys Right
wait_for "* █ Fight !         X" "a step to the menu"
$T send-keys Left
picture_only "← from the menu"
$T send-keys Right Right Right
wait_for "Vies : 3" "three steps to the level screen"
$T send-keys Home
picture_only "Home"
pane | grep -qF "Pause 2x" || fail "Home: the playback is not said paused any more"

# 3. The end of a playback stays said until the viewer's key.
start --replay "$REPLAYS/menus.rec" --speed 0
wait_for "Fin : t pour jouer, q pour sortir" "the end"
sleep 4
pane | grep -qF "Fin : t pour jouer, q pour sortir" || fail "the end of the playback went unsaid while it stayed"
echo "PASS"
