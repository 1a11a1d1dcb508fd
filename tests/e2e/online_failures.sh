#!/usr/bin/env bash
# Online matches that do not come, through real NATs (tests/nat/lib/homes.bash),
# each told on the screen and on the command line, status 4:
# - an unknown code ("Code inconnu") within 10 s; a code whose host gave up
#   (Esc clears its offer) is unknown too, and so is one whose host was
#   killed (the meeting point clears its offer: the host's will);
# - a meeting point that does not answer, named, within 10 s;
# - a wrong TURN password;
# - a third player on a code whose match has begun ("Partie complete");
# - strangers' messages on the code's topic (junk, a huge one, an answer to
#   another offer, another version's) change nothing: the real guest plays;
# - two symmetric NATs and no relay: "Pas de connexion en 15 s" on both
#   sides, in the same words.
# Skipped (77) where network namespaces cannot be made.
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/../nat/lib/homes.bash"
source "$(dirname "$0")/../nat/lib/online.bash"
online_can_run || exit 77
command -v mosquitto_pub >/dev/null || { echo "online_failures: no mosquitto_pub" >&2; exit 77; }

# ends_with NAME STATUS TEXT: NAME ended with STATUS, and said TEXT on stderr.
ends_with() {
  poll 10 test -s "$WORK/$1.status" || fail "$1 did not end"
  [ "$(cat "$WORK/$1.status")" = "$2" ] || fail "$1 ended with status $(cat "$WORK/$1.status"), not $2: $(cat "$WORK/$1.err")"
  grep -qF -- "$3" "$WORK/$1.err" || fail "$1 did not say '$3': $(cat "$WORK/$1.err")"
}
# told_within NAME TEXT SECONDS: NAME shows TEXT at most SECONDS after now.
told_within() {
  local from; from=$(date +%s.%N)
  wait_side "$1" "$2" "$(( $3 + 2 ))"
  local took; took=$(echo "$(date +%s.%N) - $from" | bc)
  [ "$(echo "$took < $3" | bc)" = 1 ] || fail "$1 showed '$2' after $took s, not within $3 s"
}
fresh() { new_server; rm -rf "$WORK"/host.* "$WORK"/guest.* "$WORK"/third.*; }

new_server
homes_up
start_broker
start_coturn

# ---------------------------------------------------------- an unknown code
guest_side h2 K7QX-M2P4
told_within guest "Code inconnu" 10
$T send-keys -t guest Enter
ends_with guest 4 "unknown code K7QX-M2P4"

# ------------------------------------------------------ a host that gave up
fresh
host_side h1
code=$(code_of host) || fail "the host shows no code"
$T send-keys -t host Escape
poll 10 test -s "$WORK/host.status" || fail "the host did not give up on Esc"
[ "$(cat "$WORK/host.status")" = 0 ] || fail "Esc ended the host with status $(cat "$WORK/host.status")"
guest_side h2 "$code"
told_within guest "Code inconnu" 10
$T send-keys -t guest Enter
ends_with guest 4 "unknown code $code"

# ------------------------------------------------- a host that was killed
fresh
host_side h1
code=$(code_of host) || fail "the host shows no code"
kill -9 "$(cat "$WORK/host.pid")"
guest_side h2 "$code"
told_within guest "Code inconnu" 10
$T send-keys -t guest Enter
ends_with guest 4 "unknown code $code"

# ------------------------------------------- a meeting point that is silent
fresh
side guest h2 --online K7QX-M2P4 --meet mqtt://203.0.113.99:1883
told_within guest "Le point de rendez-" 10
$T send-keys -t guest Enter
ends_with guest 4 "the meeting point mqtt://203.0.113.99:1883 does not answer"

# ------------------------------------------------- a wrong TURN password
fresh
SIDE_ENV="GRONAK_TURN_PASSWORD=not-$TURN_PASSWORD" host_side h1 --turn "turn:$TURN_USER@$PUBLIC_IP:3478"
told_within host "Le relais TURN est" 10
$T send-keys -t host Enter
ends_with host 4 "the TURN server turn:$TURN_USER@$PUBLIC_IP:3478 gave no relay"

# ------------------------------- strangers on the topic, then a third player
fresh
host_side h1 --stun "stun:$PUBLIC_IP" --seed 3
code=$(code_of host) || fail "the host shows no code"
topic="gronak/1/${code/-/}/answer"
stranger() { in_ns h2 mosquitto_pub -h "$PUBLIC_IP" -q 1 -t "$topic" "$@" || fail "mosquitto_pub failed"; }
stranger -m 'not a message at all'
head -c 200000 /dev/zero | tr '\0' 'x' > "$WORK/huge"
stranger -f "$WORK/huge"
sdp=$(printf 'v=0\r\n' | base64 -w0)
stranger -m "$(printf 'gronak-meet 1\nkind answer\ngame 1.0.0\nid 0123456789abcdef\nto fedcba9876543210\nsdp %s' "$sdp")"
stranger -m "$(printf 'gronak-meet 2\nkind answer\ngame 1.0.0\nid 0123456789abcdef\nto fedcba9876543210\nsdp %s' "$sdp")"
sleep 1
side_shows host "Code de la partie" || fail "strangers' messages moved the host off its code: $(rows_of host)"
guest_side h2 "$code" --stun "stun:$PUBLIC_IP"
both_show "retard:" 20
# The match has begun: the code is taken.
side third h2 --online "$code" --meet "mqtt://$PUBLIC_IP"
told_within third "Partie complete" 10
$T send-keys -t third Enter
ends_with third 4 "the match of code $code is full"
side_shows host "retard:" && side_shows guest "retard:" || fail "the third player disturbed the match"

# ------------------------------------- two symmetric NATs and no relay at all
homes_down
fresh
homes_up symmetric
start_broker
host_side h1 --stun "stun:$PUBLIC_IP"
code=$(code_of host) || fail "the host shows no code"
guest_side h2 "$code" --stun "stun:$PUBLIC_IP"
wait_side guest "Abandon dans" 10
told_within guest "Pas de connexion" 17
wait_side host "Pas de connexion" 3
[ "$(rows_of host)" = "$(rows_of guest)" ] || fail "the two sides say it differently: $(rows_of host) / $(rows_of guest)"
$T send-keys -t host Enter
$T send-keys -t guest Enter
ends_with host 4 "no connection to the other player within 15 s"
ends_with guest 4 "no connection to the other player within 15 s"
echo "online_failures: ok"
