#!/usr/bin/env bash
# Network matches between two GRONAKs in two terminals on 127.0.0.1.
# - Through the test relay's bad line (80 ± 30 ms each way, 5 % lost, some
#   reordered and doubled): both players step and strike; both screens end
#   alike, both --record files are the same byte for byte and play back
#   headless, and guesses were wrong now and then (rollbacks of either
#   side, counted in GRONAK_NETPLAY_LOG). A third player who knocks
#   meanwhile is told that a match is under way there.
# - The same match on the straight line, with an input delay longer than the
#   round trip: no rollback at all.
# - A side killed mid-bout, the two sides in two languages: the other shows
#   the lost connection within 6 s, and its recording plays back.
source "$(dirname "$0")/lib/tmux.bash"
RELAY=$(dirname "$BIN")/tests/gronak_relay
[ -x "$RELAY" ] || fail "no relay at $RELAY"
relay_pid=
trap '[ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null; [ -n "$T" ] && $T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

# A UDP port nobody holds now.
free_port() { python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# The 21 cells of every row inside the frame, of one side's pane.
rows_of() { $T capture-pane -p -t "$1" | sed -n 's/^ *│\(.*\)│ *$/\1/p'; }
side_shows() { $T capture-pane -p -t "$1" 2>/dev/null | grep -qF -- "$2"; }
wait_side() { poll "${3:-15}" side_shows "$1" "$2" || { $T capture-pane -p -t "$1" >&2; fail "$1 never showed '$2'"; }; }
both_show() { wait_side host "$1" "${2:-15}"; wait_side guest "$1" "${2:-15}"; }
# Both screens alike, and still alike longer than the longest pause of a
# special move later: every key has come and every strike has been thrown.
same_screens() {
  local before
  before=$(rows_of host)
  [ "$before" = "$(rows_of guest)" ] || return 1
  sleep 1.5
  [ "$(rows_of host)" = "$before" ] && [ "$before" = "$(rows_of guest)" ]
}

# start_side NAME ARGS...: one side in a pane of its own, its status, log
# and recording under $WORK/NAME.*; its pid in $WORK/NAME.pid.
start_side() {
  local name=$1
  shift
  $T new-session -d -s "$name" -x 80 -y 24 \
    "sh -c 'echo \$\$ > \"$WORK/$name.pid\"; export XDG_STATE_HOME=\"$WORK/$name.state\" GRONAK_NETPLAY_LOG=\"$WORK/$name.log\"; exec \"$BIN\" $* --record \"$WORK/$name.rec\" --force'; echo \$? > '$WORK/$name.status'; sleep 600"
}

# The legend under a side's screen names the calculator's keys and not the
# session's F2, F3 and F4, which do nothing in a network match.
legend_without_session_keys() {
  side_shows "$1" "Enter:EXE Esc:ESC" || { $T capture-pane -p -t "$1" >&2; fail "$1: no legend of keys under the screen"; }
  if side_shows "$1" "F3:"; then $T capture-pane -p -t "$1" >&2; fail "$1: the legend names F3, which does nothing in a network match"; fi
}

# The foot of the last letter of "studios" on the 80-column pane: only the
# intro's last picture has it.
intro_end='⠈⠉⠉⠉⠉⠁   ⠉⠉⠉⠉⠉⠉     │'

# A match from the intro to the exit screen, keys on both sides: the host
# leaves the intro and takes "Fight !", the guest starts the bout; both walk
# up and strike a while; the guest leaves for the menu and the host quits.
play_scripted_match() {
  both_show "retard:"
  # The intro waits for a key once its last picture is up.
  both_show "$intro_end"
  $T send-keys -t host x
  both_show "* █ Fight !         X"
  $T send-keys -t host Enter
  both_show "Manche : 1"
  $T send-keys -t guest Enter
  both_show "***** Manche 1 *****"
  legend_without_session_keys host
  legend_without_session_keys guest
  for _ in $(seq 8); do
    $T send-keys -t host Right
    sleep 0.07
    $T send-keys -t guest Left
    sleep 0.12
  done
  for key in c o v c o u; do
    $T send-keys -t host "$key"
    sleep 0.09
    $T send-keys -t guest o
    sleep 0.23
  done
  # Both games settle to the same screen once every key has come.
  poll 20 same_screens || fail "the two screens differ: $(rows_of host) / $(rows_of guest)"
  rows_of host > "$WORK/bout.screen"
  grep -q "<<Health>>" "$WORK/bout.screen" || fail "the bout is not on the screen: $(cat "$WORK/bout.screen")"
  $T send-keys -t guest Escape
  both_show "* █ Retour au jeu   X"
  $T send-keys -t host Up
  both_show "* █ Quitter         X"
  $T send-keys -t host Enter
  both_show "GRONAK version 1.00"
  $T send-keys -t guest Enter
  poll 10 test -s "$WORK/host.status" || fail "the host did not end"
  poll 10 test -s "$WORK/guest.status" || fail "the guest did not end"
  [ "$(cat "$WORK/host.status")" = 0 ] || fail "the host ended with status $(cat "$WORK/host.status")"
  [ "$(cat "$WORK/guest.status")" = 0 ] || fail "the guest ended with status $(cat "$WORK/guest.status")"
  cmp -s "$WORK/host.rec" "$WORK/guest.rec" || { diff "$WORK/host.rec" "$WORK/guest.rec" | head -20 >&2; fail "the two recordings differ"; }
  head -2 "$WORK/host.rec" | tr '\n' ' ' | grep -qx 'gronak-replay 2 versus ' || fail "not a versus match's recording"
  grep -q '^key2 ' "$WORK/host.rec" || fail "the guest's keys are not in the recording"
  "$BIN" --replay "$WORK/host.rec" --headless > "$WORK/trace" || fail "the recording does not play back (status $?)"
  grep -qF "|$(sed -n 2p "$WORK/bout.screen")|" "$WORK/trace" || fail "the playback never shows the bout's last health"
}
rollbacks_of() { sed -n 's/^ticks [0-9]* rollbacks \([0-9]*\) .*/\1/p' "$WORK/$1.log"; }

# ---------------------------------------------------------- through the relay
new_server
host_port=$(free_port)
"$RELAY" 0 "$host_port" --delay 80 --jitter 30 --drop 5 --duplicate 3 --seed 11 > "$WORK/relay.out" 2>&1 &
relay_pid=$!
poll 5 grep -q 'relay on' "$WORK/relay.out" || fail "the relay did not start"
relay_port=$(sed -n 's/relay on //p' "$WORK/relay.out")
start_side host --host "$host_port" --seed 7 --input-delay 2
wait_side host "En attente d'un"
wait_side host "127.0.0.1:$host_port"
legend_without_session_keys host
start_side guest --join "127.0.0.1:$relay_port" --input-delay 2
# A third player, straight to the host, once the match is on (the legend
# then says the round trip).
both_show "retard:2"
$T new-session -d -s third -x 80 -y 24 "XDG_STATE_HOME='$WORK/third.state' '$BIN' --join 127.0.0.1:$host_port; echo \$? > '$WORK/third.status'; sleep 600"
# It is told at once that a match is under way there, and ends (status 4).
wait_side third "a match is under way there"
play_scripted_match
[ "$(cat "$WORK/third.status" 2>/dev/null)" = 4 ] || fail "the third player's game did not end with status 4"
kill "$relay_pid"
wait "$relay_pid"
relay_pid=
grep -q 'relay carried' "$WORK/relay.out" || fail "the relay did not say what it carried"
# Guesses go wrong on the side a little ahead of the other: at least one of
# the two played ticks again.
[ $(($(rollbacks_of host) + $(rollbacks_of guest))) -gt 0 ] ||
  fail "no side played ticks again through the relay: $(tail -1 "$WORK/host.log"); $(tail -1 "$WORK/guest.log")"

# ---------------------------------------------------------- the straight line
new_server
rm -rf "$WORK"/host.* "$WORK"/guest.*
host_port=$(free_port)
start_side host --host "$host_port" --seed 7 --input-delay 4
wait_side host "En attente d'un"
start_side guest --join "127.0.0.1:$host_port" --input-delay 4
play_scripted_match
for side in host guest; do
  [ "$(rollbacks_of $side)" = 0 ] || fail "the $side played ticks again with a delay longer than the round trip: $(tail -1 "$WORK/$side.log")"
done

# ------------------------------------------------------------- a side killed
# The guest plays in English: the two sides' languages differ, their games
# do not, and the match goes on until the guest is killed.
new_server
rm -rf "$WORK"/host.* "$WORK"/guest.*
host_port=$(free_port)
start_side host --host "$host_port"
wait_side host "En attente d'un"
start_side guest --join "127.0.0.1:$host_port" --lang en
wait_side host "retard:"
wait_side guest "delay:"
$T send-keys -t host x
wait_side host "* █ Fight !         X"
wait_side guest "* █ Fight!          X"
$T send-keys -t host Enter
wait_side host "Manche : 1"
wait_side guest "Round: 1"
$T send-keys -t host Enter
wait_side host "***** Manche 1 *****"
wait_side guest "***** Round 1 ******"
$T send-keys -t host Right
$T send-keys -t guest Left
sleep 1
kill -9 "$(cat "$WORK/guest.pid")"
killed_at=$(date +%s.%N)
wait_side host "CONNEXION PERDUE" 8
took=$(echo "$(date +%s.%N) - $killed_at" | bc)
[ "$(echo "$took < 6" | bc)" = 1 ] || fail "the lost connection showed after $took s"
$T send-keys -t host Enter
poll 10 test -s "$WORK/host.status" || fail "the host did not end after the lost connection"
[ "$(cat "$WORK/host.status")" = 4 ] || fail "the host ended with status $(cat "$WORK/host.status") after the lost connection"
"$BIN" --replay "$WORK/host.rec" --headless > "$WORK/trace" || fail "the recording of the lost match does not play back"
grep -qF "***** Manche 1 *****" "$WORK/trace" || fail "the recording of the lost match does not reach the bout"
echo "netplay: ok"
