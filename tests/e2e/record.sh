#!/usr/bin/env bash
# A game recorded in a real terminal plays back headless to the very screens
# the terminal showed: once played to the exit screen, once cut short by a
# signal in the middle of a bout; and a recording on a full disk keeps its
# whole lines and plays back.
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
# 4. A full disk: the recording stops at its last whole line, plays back,
#    and the game says why when it ends. Needs a tmpfs of one page (root).
full="$WORK/full"
mkdir -p "$full"
if mount -t tmpfs -o size=4k gronak-full "$full" 2>/dev/null; then
  trap 'umount "$full" 2>/dev/null; [ -n "$T" ] && $T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
  rm -f "$WORK/status"
  new_server
  $T new-session -d -x 80 -y 24 \
    "env LC_ALL=C.UTF-8 TERM=tmux-256color \"$BIN\" --record '$full/full.rec' --seed 7 --speed 10 2>'$WORK/full.err'; echo \$? > '$WORK/status'; sleep 600"
  past_intro "full disk"
  # Each arrow in the menu is two lines (key 0, key 80, 14 bytes): 45
  # batches of 10 write half as much again as the 4 kB there is. Ten at a
  # time stay under the 15 keys that may wait.
  for _ in $(seq 45); do
    $T send-keys Down Down Down Down Down Up Up Up Up Up
    sleep 0.1
  done
  quit_from_menu "full disk"
  wait_file "$WORK/status" "full disk"
  [ "$(cat "$WORK/status")" = 1 ] || fail "full disk: status $(cat "$WORK/status"), expected 1"
  [ "$(cat "$WORK/full.err")" = "gronak: cannot record to '$full/full.rec': No space left on device" ] ||
    fail "full disk: the game said '$(cat "$WORK/full.err")'"
  size=$(stat -c %s "$full/full.rec")
  [ "$size" -gt 3500 ] || fail "full disk: only $size bytes were written"
  [ "$(tail -c 1 "$full/full.rec" | od -An -c | tr -d ' ')" = '\n' ] || fail "full disk: the file ends in part of a line"
  grep -vqE '^(gronak-replay 1|seed [0-9]+|idle [0-9]+|key [0-9]+)$' "$full/full.rec" &&
    fail "full disk: a line is not whole: $(grep -vE '^(gronak-replay 1|seed|idle|key) ' "$full/full.rec" | head -1)"
  "$BIN" --replay "$full/full.rec" --headless >/dev/null 2>"$WORK/err" ||
    fail "full disk: the recording does not play back: $(cat "$WORK/err")"
  umount "$full"
else
  echo "record: the full disk skipped (no tmpfs can be mounted here; the unit test's file size limit covers it)"
fi
echo "ok: record"
