#!/usr/bin/env bash
# F9 and Shift+F9 in the real window under Xvfb: F9 writes the last 30
# seconds of the game (at 1x) to gronak-0001.gif in the current folder,
# Shift+F9 the whole game so far to gronak-0002.gif, byte for byte the GIF
# that gronak --replay --gif makes of the game recorded so far; the title
# names each; the game goes on where it was, and its last frame is what the
# window shows. Skipped (77) by a build without the window.
source "$(dirname "$0")/lib/window.bash"
under_xvfb
BIN=$(realpath "$BIN")
cd "$WORK" || fail "no work folder"

# A bout of 8 s at a quarter of the pauses: over 30 s of the game at 1x.
start --record "$WORK/game.rec" --seed 7 --speed 25
sleep 2
keys x
sleep 0.3
keys Return
sleep 0.3
keys Return
sleep 0.5
keys Right Right o c
sleep 8
keys Escape              # the menu: the game waits for a key, nothing moves
sleep 0.5

title_says() { xdotool getwindowname "$WID" | grep -qF "$1"; }
keys F9
poll() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }
poll test -s gronak-0001.gif || fail "F9 wrote no gronak-0001.gif: $(ls)"
poll title_says "GIF enregistre : gronak-0001.gif" || fail "the title says: $(xdotool getwindowname "$WID")"
keys shift+F9
poll test -s gronak-0002.gif || fail "Shift+F9 wrote no gronak-0002.gif: $(ls)"
poll title_says "GIF enregistre : gronak-0002.gif" || fail "the title says: $(xdotool getwindowname "$WID")"

# Both end on what the window shows.
lcd_shot "$WORK/window.png"
for gif in gronak-0001.gif gronak-0002.gif; do
  convert "$gif" -coalesce -delete 0--2 -sample 50% -define png:color-type=2 "$WORK/last.png"
  same_pictures "$WORK/last.png" "$WORK/window.png" || fail "$gif does not end on the window's LCD"
done
hundredths() { "$IM/identify-im6.q16" -format '%T\n' "$1" | awk '{ s += $1 } END { print s }'; }
[ "$(hundredths gronak-0001.gif)" = 3000 ] || fail "F9's GIF lasts $(hundredths gronak-0001.gif) hundredths, not 30 s"

# The game goes on: back to the bout, then out of the game.
keys Return
sleep 0.3
keys Return
sleep 0.5
keys Escape
sleep 0.3
keys Escape
sleep 0.5
keys q 2>/dev/null  # the window may be gone before the key is released
ended 5 "the exit screen's key"
[ $status -eq 0 ] || fail "status $status: $(cat "$WORK/out")"

# The game so far when Shift+F9 came: all but what was recorded from the
# first of the five keys typed since (Return twice back into the bout, Esc,
# Esc and the exit screen's key).
after=$(grep -n '^key ' game.rec | tail -n 5 | head -n 1 | cut -d: -f1)
head -n $((after - 1)) game.rec >so_far.rec
"$BIN" --replay so_far.rec --gif so_far.gif </dev/null || fail "--gif of the game so far: status $?"
cmp -s so_far.gif gronak-0002.gif || fail "Shift+F9's GIF is not gronak --gif's of the game so far"
[ "$(hundredths gronak-0002.gif)" -gt 3000 ] || fail "the game so far lasts only $(hundredths gronak-0002.gif) hundredths"
echo "window GIFs: ok"
