#!/usr/bin/env bash
# A game recorded in a real terminal plays back headless to the very screens
# the terminal showed: once played to the exit screen, once cut short by a
# signal in the middle of a bout. (A full disk: record_full_disk.sh.)
source "$(dirname "$0")/lib/tmux.bash"

# The screen of the trace's "end" block, without its bars.
trace_end_rows() { sed -n '/^end$/,$p' "$1" | sed -n '2,9s/^|\(.*\)|$/\1/p'; }
start() {  # start FILE: a recorded game in a fresh pane
  rm -f "$WORK/status"
  new_server
  $T new-session -d -x 80 -y 24 \
    "sh -c 'echo \$\$ > \"$WORK/pid\"; exec env LC_ALL=C.UTF-8 TERM=tmux-256color \"$BIN\" --record \"$1\" --seed 7 --speed 10'; echo \$? > '$WORK/status'; sleep 600"
  past_intro
}

# 1. A game through the menu into a bout and out again, to the exit screen.
start "$WORK/game.rec"
$T send-keys Down Up Enter
wait_for "Vies : 3"          # the level screen waits for a key
$T send-keys Enter
sleep 0.3
$T send-keys Right Right o
sleep 0.3
$T send-keys Escape
wait_for "Retour au jeu"
menu=$(screen_rows)
$T send-keys Escape
wait_for "GRONAK version 1.00"
last=$(screen_rows)
$T send-keys z
wait_file "$WORK/status"
[ "$(cat "$WORK/status")" = 0 ] || fail "recording ended with status $(cat "$WORK/status")"

[ "$(head -n1 "$WORK/game.rec")" = "gronak-replay 1" ] || fail "the recording does not start with its version"
grep -qx 'seed 7' "$WORK/game.rec" || fail "the bout's seed is not in the recording"
grep -vqE '^(gronak-replay 1|seed [0-9]+|idle [0-9]+|key [0-9]+)$' "$WORK/game.rec" &&
  fail "the recording holds something else: $(grep -vE '^(gronak-replay 1|seed|idle|key) ' "$WORK/game.rec" | head -3)"

"$BIN" --replay "$WORK/game.rec" --headless > "$WORK/game.trace" 2> "$WORK/err"
status=$?
[ $status = 0 ] || fail "playback status $status: $(cat "$WORK/err")"
[ "$(trace_end_rows "$WORK/game.trace")" = "$last" ] || fail "the trace ends on
$(trace_end_rows "$WORK/game.trace")
but the terminal showed
$last"
# The menu the terminal showed after Esc is the one the trace has at a key.
grep -qF "|$(echo "$menu" | sed -n 3p)|" "$WORK/game.trace" || fail "the trace never shows '$(echo "$menu" | sed -n 3p)'"
"$BIN" --replay "$WORK/game.rec" --headless > "$WORK/again.trace" 2>/dev/null
cmp -s "$WORK/game.trace" "$WORK/again.trace" || fail "two playbacks gave two traces"

# 2. Recording over an existing file needs --force.
"$BIN" --record "$WORK/game.rec" < /dev/null > /dev/null 2> "$WORK/err"
status=$?
[ $status = 1 ] || fail "recording over a file: status $status, expected 1"
grep -qF -- "--force" "$WORK/err" || fail "the refusal does not mention --force: $(cat "$WORK/err")"

# 3. A game ended by a signal in the middle of a bout leaves a valid file.
start "$WORK/cut.rec"
$T send-keys Enter
wait_for "Vies : 3"
$T send-keys Enter
sleep 0.5
$T send-keys p                 # the panic screen stands still until a key
wait_for "25088"
pane=$(screen_rows)
kill -TERM "$(cat "$WORK/pid")" || fail "no game process to stop"
wait_file "$WORK/status"
"$BIN" --replay "$WORK/cut.rec" --headless > "$WORK/cut.trace" 2> "$WORK/err"
status=$?
[ $status = 0 ] || fail "playback of the cut game: status $status: $(cat "$WORK/err")"
[ "$(trace_end_rows "$WORK/cut.trace")" = "$pane" ] || fail "the cut trace ends on
$(trace_end_rows "$WORK/cut.trace")
but the terminal showed
$pane"
echo "ok: record"
