#!/usr/bin/env bash
# A flood of keys typed into a bout: at most 15 wait to be read, as in a PC's
# keyboard buffer; the rest, and an Esc typed behind them, are dropped, so the
# next Esc reaches the menu at once instead of after every key of the flood.
# The recording holds only the keys the game read.
source "$(dirname "$0")/lib/tmux.bash"

new_server
$T new-session -d -x 80 -y 24 \
  "LC_ALL=C.UTF-8 TERM=tmux-256color '$BIN' --seed 7 --record '$WORK/flood.rec'; echo \$? > '$WORK/status'; sleep 600"
past_intro
$T send-keys Enter
wait_for "Vies : 3"
$T send-keys Enter
wait_for "<<Health>>"
sleep 0.3

# 300 keys that do nothing in a bout (x), then Esc, all at once: without a
# limit they would take 300 ticks (9 s) to drain, and the Esc after them.
flood=()
for _ in $(seq 300); do flood+=(x); done
$T send-keys "${flood[@]}" Escape
sleep 1.5
pane_shows "Retour au jeu" && fail "the Esc typed behind a full buffer was kept"
pane_shows "<<Health>>" || fail "the bout is gone"
$T send-keys Escape
wait_for "Retour au jeu" "Esc after the flood" 1
quit_from_menu
expect_clean_exit

read_x=$(grep -cx 'key 120' "$WORK/flood.rec")
# The 15 that fit, and the few the game may have read while the flood arrived.
[ "$read_x" -ge 15 ] && [ "$read_x" -le 20 ] || fail "the game read $read_x of the 300 keys, expected 15 to 20"
"$BIN" --replay "$WORK/flood.rec" --headless >/dev/null 2>"$WORK/err" ||
  fail "the recording of the flood does not play back: $(cat "$WORK/err")"
# A versus match: each player has a buffer's worth. Player 1 floods with
# steps back (to the edge, then nothing), and player 2's step typed behind
# the flood still comes, where the flood filled the one buffer and dropped it.
new_server
$T new-session -d -x 80 -y 24 \
  "LC_ALL=C.UTF-8 TERM=tmux-256color '$BIN' --versus --seed 7; echo \$? > '$WORK/versus-status'; sleep 600"
past_intro "versus"
$T send-keys Enter
wait_for "Manche : 1" "versus"
$T send-keys Enter
wait_for "<<Health>>" "versus"
sleep 0.3
flood=()
for _ in $(seq 40); do flood+=(s); done
$T send-keys "${flood[@]}" j
p2_stepped() { [ "$(screen_rows | sed -n 4p | cut -c19-21)" = "0  " ]; }
poll 3 p2_stepped || fail "player 2's step typed behind player 1's flood never came"
echo "ok: type-ahead"
