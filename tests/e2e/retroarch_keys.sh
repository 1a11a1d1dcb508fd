#!/usr/bin/env bash
# Keys through RetroArch: its remote RetroPad on 127.0.0.1 takes the game from
# the intro to a bout, the fighter walks up and head-butts until a strike
# lands. At each try RetroArch's picture of the frame it saved (the state's
# thumbnail) is what the game recorded: the
# recording the core's state holds, played back by gronak --replay, ends on
# that very picture; the last one shows the computer's fighter hit. The
# same again with RetroArch's run-ahead on.
source "$(dirname "$0")/lib/retroarch.bash" "$@"

for mode in plain run-ahead; do
read -r CMD PAD < <(free_udp_ports 2)
ahead=()
# Run-ahead runs two frames ahead and, at each change of the pads, loads the
# state it saved and runs those frames again: a restore that did not go on
# exactly would show in the pictures after it.
[ "$mode" = run-ahead ] && ahead=('run_ahead_enabled = "true"' 'run_ahead_frames = "2"')
rm -rf "$WORK/keys"
ra_config keys "${ahead[@]}" 'vrr_runloop_enable = "true"' 'network_cmd_enable = "true"' "network_cmd_port = \"$CMD\"" \
  'network_remote_enable = "true"' 'network_remote_enable_user_p1 = "true"' "network_remote_base_port = \"$PAD\"" \
  'savestate_thumbnail_enable = "true"'
ra_start keys
poll 10 grep -q 'remote interface' "$WORK/keys/log" || fail "RetroArch did not start ($(tail -3 "$WORK/keys/log"))"
sleep 5                              # the intro's pictures
pad "$PAD" 0 start                   # the intro's key
sleep 1
pad "$PAD" 0 start                   # Fight !
sleep 1
pad "$PAD" 0 start                   # the level's screen
sleep 1
pad "$PAD" 0 right:1.2               # walk up to the computer's fighter
landed=
matched=0
mismatches=0
for try in $(seq 1 40); do
  # A step closer (none once the fighters meet), then [CTRL] head-butts.
  pad "$PAD" 0 right:0.3 b b
  rm -f "$WORK/keys/states/"*
  # Saved with its thumbnail: RetroArch's picture of the very frame saved.
  send "$CMD" SAVE_STATE
  poll 5 sh -c "ls '$WORK/keys/states/'*.state.png >/dev/null 2>&1" ||
    fail "no state saved ($(grep -i 'state' "$WORK/keys/log" | tail -3))"
  sleep 0.3
  recording_of "$WORK/keys/states/GRONAK.state" "$WORK/game.rec" || fail "no recording in the state"
  "$BIN" --replay "$WORK/game.rec" --headless --force --screenshot "$WORK/game.png" >"$WORK/trace" 2>&1 </dev/null ||
    fail "the state's recording does not play back: $(tail -2 "$WORK/trace")"
  # The playback ends where the game next asks for a key; a frame saved
  # in the middle of a strike's drawing (a pause between its two pictures)
  # shows the first: only then may the two differ, and the next save, later,
  # is compared again.
  if ! same_picture "$WORK/keys/states/GRONAK.state.png" "$WORK/game.png"; then
    mismatches=$((mismatches + 1))
    continue
  fi
  matched=$((matched + 1))
  # Row 2 of the last screen: both fighters' health, the computer's last.
  health=$(grep -a '<<Health>>' "$WORK/trace" | tail -1)
  case $health in *'<<Health>>  100 |'*) ;; *) landed=$health; break ;; esac
done
[ -n "$landed" ] || fail "no strike landed in 40 tries ($health; $matched pictures the game's, $mismatches saved mid-strike)"
[ "$mismatches" -le 5 ] || fail "$mismatches of the pictures saved were not the game's"
grep -q 'key 29' "$WORK/game.rec" || fail "no head-butt recorded"
if [ "$mode" = run-ahead ]; then
  loads=$(grep -c 'state loaded' "$WORK/keys/log")
  [ "$loads" -ge 10 ] || fail "run-ahead loaded $loads states only"
fi
kill "$RA_PID"
wait "$RA_PID" 2>/dev/null
echo "PASS ($mode): RetroArch's pad took the game to a bout and a landed strike ($landed)"
done
