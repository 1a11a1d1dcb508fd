#!/usr/bin/env bash
# Online matches by a code, through real NATs (tests/nat/lib/homes.bash): two
# homes, each behind its own router, and the meeting point and coturn on the
# public side.
# - A terminal in one home hosts by code, a terminal in the other joins with
#   the code it shows: a scripted match ends with both screens identical and
#   both recordings byte-identical, over a direct pair (no "relais").
# - Both routers symmetric (a new port for every destination): no hole can
#   be punched; the same match goes through TURN, and the line says "relais".
# - The other side killed mid-bout: the host says so within 6 s, as over
#   ENet, and its recording plays back.
# Skipped (77) where network namespaces cannot be made.
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/../nat/lib/homes.bash"
source "$(dirname "$0")/../nat/lib/online.bash"
online_can_run || exit 77

# ------------------------------------------------------------- a direct pair
new_server
homes_up
start_broker
start_coturn
host_side h1 --stun "stun:$PUBLIC_IP" --seed 7
code=$(code_of host) || fail "the host shows no code"
guest_side h2 "$code" --stun "stun:$PUBLIC_IP"
play_scripted_match
grep -q "relais" "$WORK/host.legend" && fail "a direct pair said relais: $(cat "$WORK/host.legend")"
grep -q "ping:[0-9]*ms retard:2" "$WORK/guest.legend" || fail "no round trip on the guest's line: $(cat "$WORK/guest.legend")"

# ----------------------------------------------------- both NATs symmetric
homes_down
new_server
rm -rf "$WORK"/host.* "$WORK"/guest.*
homes_up symmetric
start_broker
start_coturn
export GRONAK_TURN_PASSWORD=$TURN_PASSWORD
host_side h1 --stun "stun:$PUBLIC_IP" --turn "turn:$TURN_USER@$PUBLIC_IP:3478" --turn-only --seed 7
code=$(code_of host) || fail "the host shows no code"
guest_side h2 "$code" --stun "stun:$PUBLIC_IP" --turn "turn:$TURN_USER@$PUBLIC_IP:3478" --turn-only
play_scripted_match
grep -q "ping:[0-9]*ms retard:2 relais" "$WORK/host.legend" || fail "the host's line does not say relais: $(cat "$WORK/host.legend")"
grep -q "ping:[0-9]*ms retard:2 relais" "$WORK/guest.legend" || fail "the guest's line does not say relais: $(cat "$WORK/guest.legend")"

# ------------------------------------------------- the other side killed
new_server
rm -rf "$WORK"/host.* "$WORK"/guest.*
host_side h1 --turn "turn:$TURN_USER@$PUBLIC_IP:3478" --turn-only
code=$(code_of host) || fail "the host shows no code"
guest_side h2 "$code" --turn "turn:$TURN_USER@$PUBLIC_IP:3478" --turn-only --lang en
wait_side host "retard:" 20
wait_side guest "delay:"
$T send-keys -t host x
wait_side host "* █ Fight !         X"
$T send-keys -t host Enter
wait_side host "Manche : 1"
$T send-keys -t host Enter
wait_side host "***** Manche 1 *****"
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
echo "online: ok"
