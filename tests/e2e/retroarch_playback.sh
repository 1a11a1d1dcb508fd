#!/usr/bin/env bash
# Debian's RetroArch plays a committed recording given as content through
# the core: its screenshot after the whole playback is the game's own
# --screenshot of that recording, pixel for pixel; loaded alone, the core
# starts at the intro, its picture the game's own.
source "$(dirname "$0")/lib/retroarch.bash" "$@"

ra_config play
for name in won_bout special_moves; do
  "$BIN" --replay "$REPLAYS/$name.rec" --headless --screenshot "$WORK/$name.game.png" >/dev/null 2>&1 </dev/null ||
    fail "$name: --screenshot status $?"
  # Unthrottled: the playback's ten minutes of frames in well under a second.
  "${RA_ENV[@]}" "$RETROARCH" --config="$WORK/play/retroarch.cfg" -L "$CORE" "$REPLAYS/$name.rec" \
    --max-frames=40000 --max-frames-ss --max-frames-ss-path="$WORK/$name.ra.png" >"$WORK/$name.log" 2>&1 </dev/null ||
    fail "$name: retroarch status $? ($(tail -3 "$WORK/$name.log"))"
  same_picture "$WORK/$name.ra.png" "$WORK/$name.game.png" ||
    fail "$name: RetroArch's last frame is not the game's (ImageMagick: $("$IM" -metric AE "$WORK/$name.ra.png" "$WORK/$name.game.png" null: 2>&1) pixels differ)"
done

# No content: the intro, its last picture waiting for a key, as the game
# shows it at its first key wait.
printf 'gronak-replay 1\n' >"$WORK/nothing.rec"
"$BIN" --replay "$WORK/nothing.rec" --headless --screenshot "$WORK/intro.game.png" >/dev/null 2>&1 </dev/null
"${RA_ENV[@]}" "$RETROARCH" --config="$WORK/play/retroarch.cfg" -L "$CORE" --max-frames=600 --max-frames-ss \
  --max-frames-ss-path="$WORK/intro.ra.png" >"$WORK/intro.log" 2>&1 </dev/null || fail "no content: retroarch status $?"
same_picture "$WORK/intro.ra.png" "$WORK/intro.game.png" || fail "no content: the intro is not the game's"

# A content that is no recording is refused, with the reader's own line.
printf 'gronak-replay 1\nkey 28\npunch\n' >"$WORK/bad.rec"
"${RA_ENV[@]}" "$RETROARCH" --config="$WORK/play/retroarch.cfg" --verbose -L "$CORE" "$WORK/bad.rec" --max-frames=10 \
  >"$WORK/bad.log" 2>&1 </dev/null
grep -q 'bad.rec:3' "$WORK/bad.log" || fail "a bad content: no line naming it ($(grep -i gronak "$WORK/bad.log" | tail -3))"
echo "PASS: RetroArch plays recordings back to the game's own last screen"
