#!/usr/bin/env bash
# The game outlives the window: a bout left by closing the window comes back
# with --window --continue pixel for pixel; F3, F2 and F4 work in the window
# as in the terminal, say so in the title, and leave recordings that play
# back to the screen last shown.
source "$(dirname "$0")/lib/window.bash"
under_xvfb
STATE="$XDG_STATE_HOME/gronak"

# The kept game's last screen, as --screenshot draws it.
kept_shot() {
  rm -f "$1"
  "$BIN" --replay "$STATE/game.rec" --headless --screenshot "$1" >/dev/null || fail "the kept game does not play back"
}
# A bout from its first tick: the intro's key, Fight !, the level screen's key, the seed.
printf 'gronak-replay 1\nkey 120\nkey 28\nkey 13\nseed 11\n' > "$WORK/start.rec"

# 1. Closed mid-bout, continued: the same pixels. At --speed 1000 the
#    opponent acts every 3.6 s: the bout stands still meanwhile.
# The bout's first tick is the opponent's; closed four ticks later, the
# game continues with seven quiet ticks (2.1 s) to look at it.
start --continue "$WORK/start.rec" --speed 1000
keys Right Right
sleep 0.4
lcd_shot "$WORK/left.png"
close
[ -s "$STATE/game.rec" ] || fail "closing the window kept no game"
start --continue --speed 1000
for _ in $(seq 10); do
  lcd_shot "$WORK/back.png"
  same_pictures "$WORK/left.png" "$WORK/back.png" && break
  sleep 0.1
done
same_pictures "$WORK/left.png" "$WORK/back.png" || fail "the continued window differs from the one closed"
kept_shot "$WORK/kept.png"
same_pictures "$WORK/kept.png" "$WORK/back.png" || fail "the kept game does not play back to the window's screen"

# 2. F2 says so in the title; after a step, F4 brings the saved screen back.
keys F2
timeout 5 xdotool search --sync --name '^GRONAK - Sauvegarde faite$' >/dev/null || fail "F2: the title never said Sauvegarde faite"
keys Left
sleep 1
keys F4
timeout 5 xdotool search --sync --name '^GRONAK - Sauvegarde reprise$' >/dev/null || fail "F4: the title never said Sauvegarde reprise"
cmp -s "$STATE/quicksave.rec" "$STATE/game.rec" || fail "F4: the kept game is not the quick save"

# 3. F3 takes the last key back: the kept game loses it, and plays back to
#    the window's screen.
keys o
sleep 1.5
keys F3
sleep 1
grep -q '^key 58$' "$STATE/game.rec" && fail "F3: the punch is still in the kept game"
keys Escape
sleep 0.5
kept_shot "$WORK/kept.png"
lcd_shot "$WORK/now.png"
same_pictures "$WORK/kept.png" "$WORK/now.png" || fail "after F3 the kept game does not play back to the window's screen"
close
echo "window continue: ok"
