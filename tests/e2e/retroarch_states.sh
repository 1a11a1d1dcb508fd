#!/usr/bin/env bash
# Save states through RetroArch's network commands. SAVE_STATE in a bout,
# more play, LOAD_STATE: the game goes on from the saved point (the next
# state's recording is the saved one and what came after it, none of what
# was played in between), RetroArch's picture the one its recording ends on. A
# damaged state file is refused with RetroArch's own message, and the game
# goes on where it was.
source "$(dirname "$0")/lib/retroarch.bash" "$@"

read -r CMD PAD < <(free_udp_ports 2)
ra_config st 'vrr_runloop_enable = "true"' 'network_cmd_enable = "true"' "network_cmd_port = \"$CMD\"" \
  'network_remote_enable = "true"' 'network_remote_enable_user_p1 = "true"' "network_remote_base_port = \"$PAD\"" \
  'savestate_thumbnail_enable = "true"'
S=$WORK/st/states
ra_start st
poll 10 grep -q 'remote interface' "$WORK/st/log" || fail "RetroArch did not start ($(tail -3 "$WORK/st/log"))"
# save NAME: SAVE_STATE, kept as $WORK/NAME.state (and its thumbnail).
save() {
  rm -f "$S"/*
  send "$CMD" SAVE_STATE
  poll 5 sh -c "ls '$S/'*.state.png >/dev/null 2>&1" || fail "no state saved ($(grep -i state "$WORK/st/log" | tail -2))"
  sleep 0.3
  cp "$S/GRONAK.state" "$WORK/$1.state"
  cp "$S/GRONAK.state.png" "$WORK/$1.png"
  recording_of "$WORK/$1.state" "$WORK/$1.rec" || fail "$1: no recording in the state"
}
# goes_on_from A B: the game of recording B went on from where recording A
# stood: B is A and more (A's last run of idle polls may have grown).
goes_on_from() {
  python3 - "$1" "$2" <<'PY'
import sys
a = open(sys.argv[1]).read().splitlines()
b = open(sys.argv[2]).read().splitlines()
if len(b) < len(a) or b[:len(a) - 1] != a[:-1]:
    sys.exit(1)
last, then = a[-1], b[len(a) - 1]
if last != then and not (last.startswith('idle ') and then.startswith('idle ') and int(then[5:]) >= int(last[5:])):
    sys.exit(1)
PY
}
loads=0
# load NAME: LOAD_STATE of $WORK/NAME.state; waits for RetroArch to say it tried.
load() {
  cp "$WORK/$1.state" "$S/GRONAK.state"
  send "$CMD" LOAD_STATE
  loads=$((loads + 1))
  poll 5 sh -c "[ \$(grep -c 'Loading state\|Failed to load' '$WORK/st/log') -ge $loads ]" ||
    fail "LOAD_STATE not taken ($(grep -i state "$WORK/st/log" | tail -2))"
  sleep 0.5
}

sleep 5
pad "$PAD" 0 start
sleep 1
pad "$PAD" 0 start
sleep 1
pad "$PAD" 0 start
sleep 1
pad "$PAD" 0 right:0.6
save saved
# Played on: steps and strikes that the load must take back.
pad "$PAD" 0 right:0.5 b y a
save later
cmp -s "$WORK/saved.rec" "$WORK/later.rec" && fail "nothing was played after the save"

load saved
save after_load
# The game went back: what follows the saved recording is new play only.
goes_on_from "$WORK/saved.rec" "$WORK/after_load.rec" ||
  fail "after LOAD_STATE the game does not go on from the saved point"
! goes_on_from "$WORK/later.rec" "$WORK/after_load.rec" ||
  fail "after LOAD_STATE the game still holds what was played after the save"
grep -q 'Loading state' "$WORK/st/log" || fail "RetroArch did not load the state"
"$BIN" --replay "$WORK/after_load.rec" --headless --screenshot "$WORK/after_load.game.png" >/dev/null 2>&1 </dev/null ||
  fail "the game after the load does not play back"
same_picture "$WORK/after_load.png" "$WORK/after_load.game.png" || fail "RetroArch's picture is not the game's after the load"

# A damaged state: one byte of its recording changed. RetroArch says it
# could not load it, and the game goes on where it was: its next state holds
# all it held before.
save before_damage
python3 - "$WORK/before_damage.state" "$WORK/damaged.state" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(b'GRONAKST') + 256 + 20
data[at] ^= 0x10
open(sys.argv[2], 'wb').write(data)
PY
load damaged
grep -q 'Failed to load state' "$WORK/st/log" || fail "no refusal from RetroArch ($(grep -i state "$WORK/st/log" | tail -2))"
kill -0 "$RA_PID" 2>/dev/null || fail "RetroArch died on a damaged state"
save after_damage
goes_on_from "$WORK/before_damage.rec" "$WORK/after_damage.rec" ||
  fail "a refused state changed the game"
"$BIN" --replay "$WORK/after_damage.rec" --headless --screenshot "$WORK/after_damage.game.png" >/dev/null 2>&1 </dev/null ||
  fail "the game after the refusal does not play back"
same_picture "$WORK/after_damage.png" "$WORK/after_damage.game.png" || fail "RetroArch's picture is not the game's after the refusal"
echo "PASS: RetroArch's SAVE_STATE and LOAD_STATE go back in the game; a damaged state is refused and the game goes on"
