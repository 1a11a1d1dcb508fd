#!/usr/bin/env bash
# A versus match in a real terminal, both players on one keyboard: continued
# from a recording that leaves player 1 (O) at 5 health, player 1 steps and
# head-butts with the left hand (s f r), player 2 (0) finishes the bout with
# the right hand's air throw (i o u); the bout goes to player 2, and the
# --record file plays back headless to the last screen the terminal showed.
source "$(dirname "$0")/lib/tmux.bash"

row() { screen_rows 2>/dev/null | sed -n "${1}p"; }
row_is() { [ "$(row "$1")" = "$2" ]; }
row_like() { row "$1" | grep -q -- "$2"; }
wait_row() { poll 15 row_is "$1" "$2" || fail "row $1 never read '$2' (it reads '$(row "$1")')"; }
wait_row_like() { poll 15 row_like "$1" "$2" || fail "row $1 never matched '$2' (it reads '$(row "$1")')"; }
# The health shown on the left (player 1's) and on the right (player 2's).
left_health() { row 2 | cut -c2-4 | tr -d ' '; }
right_health() { row 2 | cut -c18-20 | tr -d ' '; }
left_health_is() { [ "$(left_health)" = "$1" ]; }
wait_left_health() { poll 15 left_health_is "$1" || fail "player 1's health never showed $1 (row 2: '$(row 2)')"; }

# The bout so far, as a recording: player 2 walks up to column 4, then
# punches; 95 of them land (seed 5), and the last two are a combination
# under way.
{
  printf 'gronak-replay 2\nversus\nkey 120\nkey 28\nkey 120\nseed 5\n'
  for _ in $(seq 16); do printf 'idle 1\nkey2 0\nkey2 75\n'; done
  for _ in $(seq 95); do printf 'idle 1\nkey2 58\nidle 10\n'; done
} > "$WORK/start.rec"
"$BIN" --replay "$WORK/start.rec" --headless > "$WORK/start.trace" || fail "the start does not play back"
grep -qx 'mon_perso posx 2 .* health 5 .*' "$WORK/start.trace" || fail "the start leaves player 1 elsewhere: $(tail -2 "$WORK/start.trace")"

new_server
$T new-session -d -x 80 -y 24 \
  "LC_ALL=C.UTF-8 TERM=tmux-256color '$BIN' --continue '$WORK/start.rec' --record '$WORK/match.rec' --speed 50; echo \$? > '$WORK/status'; sleep 600"
wait_row 1 "***** Manche 1 ***** "
wait_row 2 " 5   <<Health>>  100 "
# The legend names both players' keys.
pane_shows "P1=O s/f:<-/-> r:CTRL t:OPTN d:VARS e:^" || fail "the legend does not name player 1's keys"
pane_shows "P2=0 j/l/arrows:<-/-> i:CTRL o:OPTN k:VARS u:^" || fail "the legend does not name player 2's keys"

# Player 1, left hand: a step back and forth, then a head-butt that lands
# (and breaks player 2's combination under way).
$T send-keys s
wait_row_like 4 '^O  0'
$T send-keys f
wait_row_like 4 '^ O 0'
$T send-keys r
right_is_99() { [ "$(right_health)" = 99 ]; }
poll 15 right_is_99 || fail "player 1's head-butt never landed (row 2: '$(row 2)')"

# Player 2, right hand: head-butt, punch, high kick, each waited for until
# it lands; the third completes the air throw, which ends the bout.
$T send-keys i
wait_left_health 4
$T send-keys o
wait_left_health 3
$T send-keys u
wait_row 5 " Appuyez sur [EXE] ! "
wait_left_health 0
$T send-keys Enter
wait_row 1 "      Manche : 2     "
wait_row 4 "    Score : 0 - 1    "

# Out through the next bout, the menu and the exit screen.
$T send-keys x
wait_row 1 "***** Manche 2 ***** "
wait_row 2 " 100 <<Health>>  100 "
$T send-keys Escape
wait_row 3 "* █ Retour au jeu   X"
$T send-keys Escape
wait_for "GRONAK version 1.00" "the exit screen"
last=$(screen_rows)
$T send-keys z
expect_clean_exit

# The recording: a versus match's, the part continued included, with player
# 2's keys apart; played back headless, it ends on the screen shown last.
[ "$(head -n2 "$WORK/match.rec")" = "$(printf 'gronak-replay 2\nversus')" ] || fail "the recording does not say it is a versus match"
grep -qx 'key2 29' "$WORK/match.rec" || fail "player 2's head-butt is not in the recording as key2 29"
grep -qx 'key 29' "$WORK/match.rec" || fail "player 1's head-butt is not in the recording as key 29"
"$BIN" --replay "$WORK/match.rec" --headless > "$WORK/match.trace" 2> "$WORK/err" || fail "playback: $(cat "$WORK/err")"
trace_end=$(sed -n '/^end$/,$p' "$WORK/match.trace" | sed -n '2,9s/^|\(.*\)|$/\1/p')
[ "$trace_end" = "$last" ] || fail "the trace ends on
$trace_end
but the terminal showed
$last"
grep -q '^key [0-9]* code 94 player 2$' "$WORK/match.trace" || fail "the trace does not show player 2's high kick"
grep -q '^key [0-9]* code 29 player 1$' "$WORK/match.trace" || fail "the trace does not show player 1's head-butt"
grep -qx 'manches 0 1' "$WORK/match.trace" || fail "the trace's state has not the score: $(grep manches "$WORK/match.trace")"
# A new match recorded from its start: its first lines say so at once, and
# it plays back headless to the last screen shown.
rm -f "$WORK/status"
new_server
$T new-session -d -x 80 -y 24 \
  "LC_ALL=C.UTF-8 TERM=tmux-256color '$BIN' --versus --record '$WORK/new.rec' --seed 3 --speed 50; echo \$? > '$WORK/status'; sleep 600"
past_intro "a new match"
[ "$(head -n2 "$WORK/new.rec")" = "$(printf 'gronak-replay 2\nversus')" ] || fail "a new match's recording begins: $(head -n2 "$WORK/new.rec")"
$T send-keys Enter
wait_row 1 "      Manche : 1     "
$T send-keys x
wait_row 1 "***** Manche 1 ***** "
$T send-keys j
wait_row_like 4 '0  $'
$T send-keys Escape
wait_row 3 "* █ Retour au jeu   X"
$T send-keys Escape
wait_for "GRONAK version 1.00" "a new match"
last=$(screen_rows)
$T send-keys z
expect_clean_exit
"$BIN" --replay "$WORK/new.rec" --headless > "$WORK/new.trace" 2> "$WORK/err" || fail "playback of the new match: $(cat "$WORK/err")"
trace_end=$(sed -n '/^end$/,$p' "$WORK/new.trace" | sed -n '2,9s/^|\(.*\)|$/\1/p')
[ "$trace_end" = "$last" ] || fail "the new match's trace ends elsewhere than the terminal"
echo "ok: versus"
