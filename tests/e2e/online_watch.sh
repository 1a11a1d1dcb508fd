#!/usr/bin/env bash
# Spectators of an online match, through the NAT harness's meeting point
# (tests/nat/lib/homes.bash): the players in two homes, spectators in both.
# - A code nobody made, a match whose host still waits, a meeting point
#   that does not answer: each told, and status 4, as a player is.
# - Two spectators from the start and one who joins late, in the bout:
#   each ends with its recording (--record) byte for byte the players',
#   and the players' line counts them.
# - Batches forged on the code's topic by a third party (unsigned, wrongly
#   signed, or one already taken sent again) change nothing they play.
# Skipped (77) where network namespaces cannot be made.
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/../nat/lib/homes.bash"
source "$(dirname "$0")/../nat/lib/online.bash"
online_can_run || exit 77

watcher_side() { local name=$1 home=$2 code=$3; shift 3; side "$name" "$home" --watch "$code" --meet "mqtt://$PUBLIC_IP" "$@"; }
# A spectator who could not watch: its screen says why until a key, then 4.
told_and_4() {
  local name=$1 words=$2
  wait_side "$name" "$words" 15
  $T send-keys -t "$name" Enter
  poll 5 test -s "$WORK/$name.status" || fail "$name did not end after '$words'"
  [ "$(cat "$WORK/$name.status")" = 4 ] || fail "$name ended with status $(cat "$WORK/$name.status") after '$words'"
  [ -s "$WORK/$name.err" ] || fail "$name said nothing on its way out"
  return 0
}

new_server
homes_up
start_broker
start_coturn

# ------------------------------------------------- nothing to watch yet
watcher_side w0 h2 ZZZZ-ZZZZ
told_and_4 w0 "Code inconnu"
grep -q "unknown code" "$WORK/w0.err" || fail "w0's words: $(cat "$WORK/w0.err")"

# A meeting point that does not answer: named, within 10 s.
asked_at=$(date +%s.%N)
side w8 h2 --watch ZZZZ-ZZZZ --meet "mqtt://$PUBLIC_IP:1884"
wait_side w8 "vous ne repond pas." 12
took=$(echo "$(date +%s.%N) - $asked_at" | bc)
[ "$(echo "$took < 10" | bc)" = 1 ] || fail "a silent meeting point was told after $took s"
told_and_4 w8 "vous ne repond pas."
grep -q "mqtt://$PUBLIC_IP:1884 does not answer" "$WORK/w8.err" || fail "w8's words: $(cat "$WORK/w8.err")"

host_side h1 --stun "stun:$PUBLIC_IP" --seed 7
code=$(code_of host) || fail "the host shows no code"
watcher_side w9 h2 "$code"
told_and_4 w9 "Pas encore lancee"
grep -q "has not begun" "$WORK/w9.err" || fail "w9's words: $(cat "$WORK/w9.err")"

# ------------------------------------------- a match, watched three ways
guest_side h2 "$code" --stun "stun:$PUBLIC_IP"
wait_side host "retard:" 20
watcher_side w1 h1 "$code"
watcher_side w2 h2 "$code" --lang en
wait_side w1 "Regarde" 15
wait_side w2 "Watching" 15
raw=${code/-/}
# A batch of the host's, as it came, for the forgeries.
in_ns pub timeout 5 mosquitto_sub -N -h "$PUBLIC_IP" -t "gronak/1/$raw/watch/batch" -C 1 > "$WORK/real.batch" ||
  fail "no batch came on the code's topic"
grep -q "^gronak-watch 1" "$WORK/real.batch" || fail "a batch that is not one: $(head -3 "$WORK/real.batch")"
# The late one, in the bout: about 8 s into the scripted match (the intro
# takes 4.5 s, the bout about 5, then the players leave).
(sleep 8; watcher_side w3 h1 "$code") &
late=$!
(
  sleep 9
  # In the bout, a second or so behind the players.
  $T capture-pane -p -t w1 > "$WORK/w1.bout"
  $T capture-pane -p -t w2 > "$WORK/w2.bout"
  forge() { in_ns pub mosquitto_pub -h "$PUBLIC_IP" -t "gronak/1/$raw/watch/batch" -s; }
  head -n -1 "$WORK/real.batch" | forge                                          # unsigned
  sed -E '$ { /0$/ { s/0$/1/; b }; s/.$/0/ }' "$WORK/real.batch" | forge         # another signature
  forge < "$WORK/real.batch"                                                     # taken already
  printf 'gronak-watch 1\nkind batch\nseq 999999\n' | forge                     # no signature at all
) &
forger=$!
# The players' line counts the spectators (two, then three) while they play.
host_counts() { $T capture-pane -p -t host | grep -q "ping:[0-9]*ms retard:2 spect:[23]"; }
(poll 25 host_counts && touch "$WORK/counted") &
counter=$!
play_scripted_match
wait "$late" "$forger" "$counter"
[ -e "$WORK/counted" ] || fail "the players' line never counted the spectators"
# Their own line says that they watch, how far behind and how many.
grep -q "Regarde 1x retard:[0-9.]*s spect:[23] Fin:direct" "$WORK/w1.bout" || fail "w1's line: $(cat "$WORK/w1.bout")"
grep -q "Watching 1x behind:[0-9.]*s watchers:[23] End:live" "$WORK/w2.bout" || fail "w2's line: $(cat "$WORK/w2.bout")"
grep -q "<<Health>>" "$WORK/w1.bout" || fail "w1 does not show the bout: $(cat "$WORK/w1.bout")"
[ -n "${KEEP_PANES:-}" ] && cp "$WORK"/w?.bout "$KEEP_PANES"/

# Each spectator plays the match to its end, and ends with it.
for w in w1 w2 w3; do
  poll 20 test -s "$WORK/$w.status" || fail "$w did not end with the match: $(cat "$WORK/$w.err")"
  [ "$(cat "$WORK/$w.status")" = 0 ] || fail "$w ended with status $(cat "$WORK/$w.status"): $(cat "$WORK/$w.err")"
  cmp -s "$WORK/host.rec" "$WORK/$w.rec" || { diff "$WORK/host.rec" "$WORK/$w.rec" | head -20 >&2; fail "$w's recording is not the players'"; }
done
echo "online_watch: ok"
