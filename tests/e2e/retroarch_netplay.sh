#!/usr/bin/env bash
# Netplay between two RetroArch processes on 127.0.0.1: one hosts (--host),
# the other joins (--connect), the core in two-player mode on both. Each
# side's remote RetroPad plays its fighter of a scripted versus bout: the
# host's the left one, the joiner's the right. Both end on the same screen,
# and on the same game: the recordings their states hold are one match.
source "$(dirname "$0")/lib/retroarch.bash" "$@"

read -r NET HCMD HPAD GCMD GPAD < <(free_udp_ports 5)
common=('vrr_runloop_enable = "true"' 'network_cmd_enable = "true"' 'network_remote_enable = "true"'
        'network_remote_enable_user_p1 = "true"' 'savestate_thumbnail_enable = "true"' 'gronak_players = "2"')
ra_config host "${common[@]}" "network_cmd_port = \"$HCMD\"" "network_remote_base_port = \"$HPAD\""
ra_config guest "${common[@]}" "network_cmd_port = \"$GCMD\"" "network_remote_base_port = \"$GPAD\""
ra_start host --host --port "$NET"
HOST=$RA_PID
poll 10 grep -q 'remote interface' "$WORK/host/log" || fail "the host did not start ($(tail -3 "$WORK/host/log"))"
ra_start guest --connect 127.0.0.1 --port "$NET"
GUEST=$RA_PID
poll 15 grep -q 'has joined as player 2' "$WORK/host/log" || fail "nobody joined the host ($(grep -i netplay "$WORK/guest/log" | tail -3))"
poll 5 grep -q 'You have joined as player 2' "$WORK/guest/log" || fail "the guest is not player 2"

sleep 5
pad "$HPAD" 0 start                      # the intro's key, the host's
sleep 1
pad "$GPAD" 0 start                      # Fight !, the guest's
sleep 1
pad "$HPAD" 0 start                      # the bout's screen
sleep 1.5
# Both walk up, then strike: the host head-butts, the guest punches.
pad "$HPAD" 0 right:0.7 &
pad "$GPAD" 0 left:0.7
wait $!
for i in 1 2 3 4 5 6; do
  pad "$HPAD" 0 b &
  pad "$GPAD" 0 a
  wait $!
done
sleep 2                                  # a versus bout stands still without keys

# save SIDE CMD: SAVE_STATE on that side, its recording and picture kept.
save() {
  rm -f "$WORK/$1/states/"*
  send "$2" SAVE_STATE
  poll 5 sh -c "ls '$WORK/$1/states/'*.state.png >/dev/null 2>&1" ||
    fail "$1: no state saved ($(grep -i state "$WORK/$1/log" | tail -2))"
  sleep 0.3
  cp "$WORK/$1/states/GRONAK.state.png" "$WORK/$1.png"
  recording_of "$WORK/$1/states/GRONAK.state" "$WORK/$1.rec" || fail "$1: no recording in its state"
}
save host "$HCMD"
save guest "$GCMD"
kill -0 "$HOST" 2>/dev/null && kill -0 "$GUEST" 2>/dev/null || fail "a side ended during the match"
same_picture "$WORK/host.png" "$WORK/guest.png" || fail "the two sides show different screens"
# One match on both sides: the same events, but for the idle polls of the
# frames between the two saves.
strip_idle_tail() { sed '$ { /^idle /d }' "$1"; }
cmp -s <(strip_idle_tail "$WORK/host.rec") <(strip_idle_tail "$WORK/guest.rec") ||
  fail "the two sides recorded different games: $(diff <(strip_idle_tail "$WORK/host.rec") <(strip_idle_tail "$WORK/guest.rec") | head -5)"
head -2 "$WORK/host.rec" | tr '\n' ' ' | grep -q '^gronak-replay 2 versus ' || fail "not a versus match: $(head -2 "$WORK/host.rec")"
grep -q '^key 29$' "$WORK/host.rec" || fail "the host's head-butts are not in the match"
grep -q '^key2 58$' "$WORK/host.rec" || fail "the guest's punches are not in the match"
# And the screen is the game's own, as gronak plays the match back.
"$BIN" --replay "$WORK/host.rec" --headless --screenshot "$WORK/game.png" >/dev/null 2>&1 </dev/null ||
  fail "the match does not play back"
same_picture "$WORK/host.png" "$WORK/game.png" || fail "the sides' screen is not the match's"
grep -qi "lobby\|UPnP\|mitm" "$WORK/host/log" "$WORK/guest/log" && fail "netplay reached for something outside the machine"
echo "PASS: a versus bout played over RetroArch's netplay ends on the same screen and the same match on both sides"
