#!/usr/bin/env bash
# A close sent as a window manager sends it ends the game with status 0 and
# not a word, even when the X server reads a request that SDL sent for the
# window (its wake-up, from a second connection) only once the window is
# gone and answers it with an error: a loaded machine does that now and
# then, a relay between the game and the server every time. Skipped (77) by
# a build without the window.
source "$(dirname "$0")/lib/window.bash"
under_xvfb
second_xvfb
python3 "$(dirname "$0")/lib/late_wakeup_relay.py" "/tmp/.X11-unix/X$XNUMBER" >"$WORK/relay" &
HELPERS+=($!)
for _ in $(seq 100); do [ -s "$WORK/relay" ] && break; sleep 0.1; done
relayed=$(head -n 1 "$WORK/relay")
[ -n "$relayed" ] || fail "the relay did not start"

DISPLAY=127.0.0.1:$relayed "$BIN" --window >"$WORK/out" 2>&1 &
PID=$!
WID=$(DISPLAY=:$XNUMBER timeout 10 xdotool search --sync --name '^GRONAK') || fail "no window came up through the relay"
# SDL wakes the window for an event that comes while the game waits, and
# the game waits nearly all the time: the window is moved until one is held.
for x in $(seq 50); do
  grep -qx "held SendEvent" "$WORK/relay" && break
  DISPLAY=:$XNUMBER xdotool windowmove --sync "$WID" "$x" 0
  sleep 0.1
done
grep -qx "held SendEvent" "$WORK/relay" || fail "SDL sent no wake-up to hold back: $(cat "$WORK/relay")"
DISPLAY=:$XNUMBER "$WM_CLOSE" "$WID" || fail "wm_close"
ended 2 "the close"
[ $status -eq 0 ] || fail "status $status after the close: $(cat "$WORK/out")"
[ ! -s "$WORK/out" ] || fail "the close said: $(cat "$WORK/out")"
# The race was run: the wake-up held back was refused as BadWindow (3) for
# SendEvent (25).
grep -qx "error 3 for request 25" "$WORK/relay" || fail "the server refused no wake-up: $(cat "$WORK/relay")"
echo "window close: ok"
