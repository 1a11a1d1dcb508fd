#!/usr/bin/env bash
# A game recorded in a real terminal plays back headless to the very screens
# the terminal showed: once played to the exit screen, once cut short by a
# signal in the middle of a bout.
set -u
export LC_ALL=C.UTF-8
BIN=${1:?usage: record.sh path/to/gronak}
[ -x "$BIN" ] || { echo "FAIL: $BIN is not an executable" >&2; exit 1; }

# One tmux server a game, each on its own socket: a server being killed
# never meets the next game's.
SOCKETS=()
T=
WORK=$(mktemp -d)
trap 'for s in "${SOCKETS[@]}"; do tmux -L "$s" kill-server 2>/dev/null; done; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- the pane:" >&2
  $T capture-pane -p >&2 2>/dev/null
  exit 1
}
# Waits up to 10 s for the pane to show a text.
wait_for() {
  for _ in $(seq 100); do
    $T capture-pane -p 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "never showed '$1'"
}
# The 21 cells of every row inside the frame.
screen_rows() { $T capture-pane -p | sed -n 's/^ *│\(.*\)│ *$/\1/p'; }
# The screen of the trace's "end" block, without its bars.
trace_end_rows() { sed -n '/^end$/,$p' "$1" | sed -n '2,9s/^|\(.*\)|$/\1/p'; }
# Waits for the game in the pane to end, then for its status.
wait_exit() {
  for _ in $(seq 100); do [ -s "$WORK/status" ] && return 0; sleep 0.1; done
  fail "the program did not end"
}
start() {  # start FILE: a recorded game in a fresh pane
  rm -f "$WORK/status"
  [ -n "$T" ] && $T kill-server 2>/dev/null
  SOCKETS+=("gronak-record-$$-${#SOCKETS[@]}")
  T="tmux -L ${SOCKETS[-1]} -f /dev/null"
  $T new-session -d -x 80 -y 24 \
    "sh -c 'echo \$\$ > \"$WORK/pid\"; exec env LC_ALL=C.UTF-8 TERM=tmux-256color \"$BIN\" --record \"$1\" --seed 7 --speed 10'; echo \$? > '$WORK/status'; sleep 600"
  wait_for "┌─"
}

# 1. A game through the menu into a bout and out again, to the exit screen.
start "$WORK/game.rec"
$T send-keys x
wait_for "* █ Fight !         X"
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
wait_exit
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
$T send-keys x
wait_for "* █ Fight !         X"
$T send-keys Enter
wait_for "Vies : 3"
$T send-keys Enter
sleep 0.5
$T send-keys p                 # the panic screen stands still until a key
wait_for "25088"
pane=$(screen_rows)
kill -TERM "$(cat "$WORK/pid")" || fail "no game process to stop"
wait_exit
"$BIN" --replay "$WORK/cut.rec" --headless > "$WORK/cut.trace" 2> "$WORK/err"
status=$?
[ $status = 0 ] || fail "playback of the cut game: status $status: $(cat "$WORK/err")"
[ "$(trace_end_rows "$WORK/cut.trace")" = "$pane" ] || fail "the cut trace ends on
$(trace_end_rows "$WORK/cut.trace")
but the terminal showed
$pane"
echo "ok: record"
