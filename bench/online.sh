#!/usr/bin/env bash
# Online matches' figures, through the two homes of tests/nat/lib/homes.bash
# with 50 ms each way on each home's line (100 ms from a home to the public
# side and back): from the code entered (the guest started) to the first
# shared screen (the match's line under the guest's screen), with STUN and
# through TURN (--turn-only behind two symmetric NATs), runs interleaved; and
# the bytes a second each home sends to the internet in a bout (its router's
# wan counter, every header included).
# usage: bench/online.sh path/to/gronak [RUNS]
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"
source "$(dirname "$0")/../tests/nat/lib/homes.bash"
source "$(dirname "$0")/../tests/nat/lib/online.bash"
online_can_run || exit 77
runs=${2:-3}

# One match: $1 is stun or turn. Prints "first_screen_s up1_Bps up2_Bps".
one_match() {
  new_server
  rm -rf "$WORK"/host.* "$WORK"/guest.*
  local extra=(--stun "stun:$PUBLIC_IP")
  if [ "$1" = turn ]; then
    homes_up symmetric
    extra+=(--turn "turn:$TURN_USER@$PUBLIC_IP:3478" --turn-only)
  else
    homes_up
  fi
  homes_delay 50
  start_broker
  start_coturn
  export GRONAK_TURN_PASSWORD=$TURN_PASSWORD
  host_side h1 "${extra[@]}" --seed 5
  local code; code=$(code_of host) || fail "the host shows no code"
  local t0; t0=$(date +%s.%N)
  guest_side h2 "$code" "${extra[@]}"
  local tries=0
  until side_shows guest "retard:"; do
    sleep 0.02
    tries=$((tries + 1))
    [ $tries -lt 1000 ] || fail "no shared screen: $(rows_of guest)"
  done
  local first; first=$(echo "$(date +%s.%N) - $t0" | bc)
  wait_side host "retard:"
  sleep 4.5
  $T send-keys -t host x
  both_show "* █ Fight !         X"
  $T send-keys -t host Enter
  both_show "Manche : 1"
  $T send-keys -t guest Enter
  both_show "***** Manche 1 *****"
  local a1 a2 b1 b2
  a1=$(wan_bytes 1); a2=$(wan_bytes 2)
  local start; start=$(date +%s.%N)
  for _ in $(seq 25); do
    $T send-keys -t host Right
    $T send-keys -t guest Left
    sleep 0.2
    $T send-keys -t host c
    $T send-keys -t guest o
    sleep 0.2
  done
  b1=$(wan_bytes 1); b2=$(wan_bytes 2)
  local took; took=$(echo "$(date +%s.%N) - $start" | bc)
  printf '%s %.0f %.0f\n' "$first" "$(echo "($b1 - $a1) / $took" | bc -l)" "$(echo "($b2 - $a2) / $took" | bc -l)"
  $T kill-server 2>/dev/null
  homes_down
}

echo "== Online matches through two NATs, 50 ms each way on each home's line ($runs runs each, interleaved)"
echo "-- targets: code entered to the first shared screen < 3 s (STUN), < 4 s (TURN); a bout < 2 kB/s each way direct"
echo "-- kind: first_screen_s home1_up_B/s home2_up_B/s"
for run in $(seq "$runs"); do
  echo "stun: $(one_match stun)"
  echo "turn: $(one_match turn)"
done
