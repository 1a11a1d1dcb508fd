#!/usr/bin/env bash
# The game outlives the terminal: a bout cut by a hang-up comes back with
# --continue on the very screen it was at; F3 after three strikes shows the
# bout before the third; F2, more play, then F4 shows the saved screen; and
# every recording left along the way plays back headless to the screen last
# shown. A playback can be paused, stepped and taken over.
source "$(dirname "$0")/lib/tmux.bash"

STATE="$XDG_STATE_HOME/gronak"
trace_end_rows() { sed -n '/^end$/,$p' "$1" | sed -n '2,9s/^|\(.*\)|$/\1/p'; }
# settled (lib): a quiet bout at --speed 1000 changes every 3.6 s at most.
start() {  # start ARGS...: the game in a fresh pane
  rm -f "$WORK/status" "$WORK/pid"
  new_server
  $T new-session -d -x 80 -y 24 \
    "sh -c 'echo \$\$ > \"$WORK/pid\"; exec env LC_ALL=C.UTF-8 TERM=tmux-256color \"$BIN\" $*'; echo \$? > '$WORK/status'; sleep 600"
  wait_file "$WORK/pid"
}
# A recording that ends where a bout begins: the intro's key, Fight !, the
# level screen's key, the bout's seed. Continued, it skips the intro, which at
# --speed 1000 lasts 40 s.
printf 'gronak-replay 1\nkey 120\nkey 28\nkey 13\nseed 11\n' > "$WORK/start.rec"
plays_to() {  # plays_to FILE ROWS CASE: FILE's headless playback ends on ROWS
  "$BIN" --replay "$1" --headless > "$WORK/t.trace" 2> "$WORK/err" || fail "$3: playback: $(cat "$WORK/err")"
  [ "$(trace_end_rows "$WORK/t.trace")" = "$2" ] || fail "$3: the recording plays back to
$(trace_end_rows "$WORK/t.trace")
not to the screen last shown
$2"
}

# The key presses a recording holds, one a line.
presses() { grep '^key ' "$1" | awk '$2 == 0 { lead = 1; next } { print (lead ? "x" : "") $2; lead = 0 }'; }

# 1. A hang-up mid-bout, then --continue: the same screen, and the game goes on.
# At --speed 1000 the opponent acts on the bout's first tick, then every
# 3.6 s: two steps and a hang-up fit in between, the bout standing still.
start --continue "$WORK/start.rec" --speed 1000 --record "$WORK/one.rec"
wait_for "<<Health>>" "hang-up"
$T send-keys Right Right
sleep 1
before=$(settled) || fail "hang-up: the bout never settled"
kill -HUP "$(cat "$WORK/pid")"
wait_file "$WORK/status" "hang-up"
[ "$(cat "$WORK/status")" = 129 ] || fail "hang-up: status $(cat "$WORK/status"), expected 129"
[ -s "$STATE/game.rec" ] || fail "hang-up: no kept game in $STATE"
[ "$(stat -c %a "$STATE")" = 700 ] || fail "the state folder has mode $(stat -c %a "$STATE"), not 700"
[ "$(presses "$STATE/game.rec" | tr '\n' ' ')" = "120 28 13 x77 x77 " ] ||
  fail "hang-up: the kept game holds the key presses $(presses "$STATE/game.rec" | tr '\n' ' ')"
cmp -s "$STATE/game.rec" "$WORK/one.rec" || fail "hang-up: --record and the kept game differ"
start --speed 1000 --continue
wait_for "<<Health>>" "continue"
after=$(settled) || fail "continue: the bout never settled"
[ "$after" = "$before" ] || fail "continue shows
$after
where the game was left at
$before"
plays_to "$STATE/game.rec" "$after" "the kept game"

# 2. Three strikes, F3: the bout as it stood before the third was read.
$T send-keys o
sleep 2
$T send-keys v
sleep 2
$T send-keys c
sleep 2
$T send-keys F3
sleep 1
[ "$(presses "$STATE/game.rec" | tail -n 3 | tr '\n' ' ')" = "x77 58 70 " ] ||
  fail "F3: the kept game ends with the key presses $(presses "$STATE/game.rec" | tail -n 3 | tr '\n' ' ')"
$T send-keys Escape
wait_for "Retour au jeu" "after F3"
plays_to "$STATE/game.rec" "$(screen_rows)" "after F3"
$T send-keys Enter
wait_for "Vies : 3" "back to the bout"
$T send-keys Enter
wait_for "<<Health>>" "back to the bout"

# 3. F2, more play, F4: the saved screen; then quitting mid-game keeps the
#    game at the menu it was quit from, which --continue shows again.
$T send-keys F2
wait_for "Sauvegarde faite" "F2"
$T send-keys Left Left o
sleep 2
$T send-keys F4
wait_for "Sauvegarde reprise" "F4"
cmp -s "$STATE/quicksave.rec" "$STATE/game.rec" || fail "F4: the kept game is not the quick save"
[ "$(presses "$STATE/game.rec" | tail -n 3 | tr '\n' ' ')" = "1 28 28 " ] ||
  fail "F4: the kept game goes on past the quick save: $(presses "$STATE/game.rec" | tail -n 3 | tr '\n' ' ')"
$T send-keys Escape
wait_for "Retour au jeu" "to the menu"
menu=$(screen_rows)
$T send-keys Escape
wait_for "GRONAK version 1.00" "quit"
$T send-keys z
wait_file "$WORK/status" "quit"
[ "$(cat "$WORK/status")" = 0 ] || fail "quit: status $(cat "$WORK/status")"
[ -e "$STATE/game.rec" ] || fail "quitting mid-game dropped the game"
plays_to "$STATE/game.rec" "$menu" "quitting mid-game"
start --continue
wait_for "Retour au jeu" "continued after quitting mid-game"
[ "$(screen_rows)" = "$menu" ] || fail "continued after quitting mid-game: $(screen_rows)"
$T send-keys Enter
wait_for "Vies : 3" "the game quit resumed"
$T send-keys Enter
wait_for "<<Health>>" "the game quit resumed"
$T send-keys Escape
wait_for "Retour au jeu" "the game quit resumed"
quit_from_menu "the game quit resumed"
wait_file "$WORK/status" "the game quit resumed"
# A game with nothing in progress (won, lost, or none begun) leaves nothing.
rm "$STATE/game.rec"
start --continue
past_intro "nothing to continue"
quit_from_menu "nothing to continue"
wait_file "$WORK/status" "nothing to continue"

# A kept game from another version, or cut in its first line: one line on
# stderr once the terminal is back, the file set aside, a new game.
mkdir -p "$STATE"
printf 'gronak-replay 3\nkey 120\n' > "$STATE/game.rec"
rm -f "$WORK/status"
new_server
$T new-session -d -x 80 -y 24 \
  "env LC_ALL=C.UTF-8 TERM=tmux-256color \"$BIN\" --continue 2>'$WORK/err'; echo \$? > '$WORK/status'; sleep 600"
past_intro "a foreign kept game"
quit_from_menu "a foreign kept game"
wait_file "$WORK/status" "a foreign kept game"
[ "$(cat "$WORK/status")" = 0 ] || fail "a foreign kept game: status $(cat "$WORK/status")"
[ "$(wc -l < "$WORK/err")" = 1 ] && grep -qF "not a GRONAK recording" "$WORK/err" && grep -qF "game.rec.bad, a new game starts" "$WORK/err" ||
  fail "a foreign kept game: stderr says: $(cat "$WORK/err")"
[ -e "$STATE/game.rec.bad" ] && [ ! -e "$STATE/game.rec" ] || fail "a foreign kept game was not set aside"

# 4. A playback paused, stepped to the level screen, taken over: the kept game
# is the branch, one game that plays back straight.
rm -f "$WORK/status"
start --replay "$WORK/one.rec" --speed 1000
$T send-keys Space
wait_for "Pause" "pause"
$T send-keys Right Right Right
wait_for "Vies : 3" "step"
$T send-keys t
wait_for "A toi de jouer" "take over"
$T send-keys Enter
wait_for "<<Health>>" "taken over"
$T send-keys o
sleep 1
$T send-keys Escape
wait_for "Retour au jeu" "the game taken over"
plays_to "$STATE/game.rec" "$(screen_rows)" "the game taken over"
[ "$(presses "$STATE/game.rec" | tr '\n' ' ')" = "120 28 28 58 1 " ] ||
  fail "taken over: the kept game holds the key presses $(presses "$STATE/game.rec" | tr '\n' ' ')"
echo "PASS"
