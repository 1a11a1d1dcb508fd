#!/usr/bin/env bash
# RetroArch's rewind held for 10 s on the core (make bench): Debian's
# RetroArch, headless and throttled to the core's 60 frames a second, rewind
# on at every frame; a bout played, then the rewind hotkey held (its network
# command, every 5 ms) for 10 s. 1,500 frames at 60 a second take 25 s: the
# run's wall time says whether the rewind kept the pace, and the recording
# saved after it that it went back.
# usage: bash bench/measure_retroarch_rewind.sh path/to/gronak
source "$(dirname "$0")/../tests/e2e/lib/retroarch.bash" "$@"
read -r CMD PAD < <(free_udp_ports 2)
ra_config rw 'vrr_runloop_enable = "true"' 'network_cmd_enable = "true"' "network_cmd_port = \"$CMD\"" \
  'network_remote_enable = "true"' 'network_remote_enable_user_p1 = "true"' "network_remote_base_port = \"$PAD\"" \
  'rewind_enable = "true"' 'rewind_granularity = "1"' 'rewind_buffer_size = "100"'
frames=1500
start=$(date +%s.%N)
ra_start rw --max-frames=$frames
poll 10 grep -q 'remote interface' "$WORK/rw/log" || fail "RetroArch did not start"
sleep 5
pad "$PAD" 0 start
sleep 1
pad "$PAD" 0 start
sleep 1
pad "$PAD" 0 start
sleep 1
pad "$PAD" 0 right:0.5 b a y right:0.5 b b
state() {
  rm -f "$WORK/rw/states/"*
  send "$CMD" SAVE_STATE
  poll 5 sh -c "ls '$WORK/rw/states/'*.state >/dev/null 2>&1" || fail "no state saved"
  sleep 0.3
  recording_of "$WORK/rw/states/GRONAK.state" "$1"
}
state "$WORK/before.rec"
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
end = time.time() + 10
while time.time() < end:
    s.sendto(b"REWIND", ("127.0.0.1", int(sys.argv[1])))
    time.sleep(0.005)
' "$CMD"
state "$WORK/after.rec"
wait "$RA_PID"
wall=$(python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.2f}')" "$start" "$(date +%s.%N)")
[ "$(wc -l <"$WORK/after.rec")" -lt "$(wc -l <"$WORK/before.rec")" ] || fail "the rewind did not go back"
echo "rewind held 10 s: $frames frames in $wall s ($(python3 -c "print(f'{$frames / $wall:.1f}')") frames a second over the run;" \
     "the game went back from $(wc -l <"$WORK/before.rec") lines of recording to $(wc -l <"$WORK/after.rec"))"
