# The online match's e2e steps, shared by tests/e2e/online*.sh and the
# bench: sides in tmux panes inside the homes, their code, a scripted match.
# Sourced after tests/e2e/lib/tmux.bash and homes.bash.

online_can_run() {
  homes_can_run || { echo "online: network namespaces cannot be made here (root and ip netns needed)" >&2; return 1; }
  command -v mosquitto >/dev/null || [ -x /usr/sbin/mosquitto ] || { echo "online: no mosquitto" >&2; return 1; }
  command -v turnserver >/dev/null || { echo "online: no coturn" >&2; return 1; }
  [ -e "$(dirname "$BIN")/lib/gronak/online.so" ] || { echo "online: this build has no online module" >&2; return 1; }
  PATH=$PATH:/usr/sbin
  # Torn down however the script ends: a failure, a time-out's TERM, Ctrl-C.
  trap 'homes_down; [ -n "$T" ] && $T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
  trap 'exit 1' INT TERM HUP
}

rows_of() { $T capture-pane -p -t "$1" | sed -n 's/^ *│\(.*\)│ *$/\1/p'; }
side_shows() { $T capture-pane -p -t "$1" 2>/dev/null | grep -qF -- "$2"; }
wait_side() { poll "${3:-15}" side_shows "$1" "$2" || { $T capture-pane -p -t "$1" >&2; fail "$1 never showed '$2'"; }; }
both_show() { wait_side host "$1" "${2:-15}"; wait_side guest "$1" "${2:-15}"; }
same_screens() {
  local before
  before=$(rows_of host)
  [ "$before" = "$(rows_of guest)" ] || return 1
  sleep 1.5
  [ "$(rows_of host)" = "$before" ] && [ "$before" = "$(rows_of guest)" ]
}

# side NAME HOME ARGS...: a GRONAK in a pane of its own inside HOME, its
# status, stderr and recording under $WORK/NAME.*.
side() {
  local name=$1 home=$2
  shift 2
  $T new-session -d -s "$name" -x 80 -y 24 \
    "ip netns exec $(ns_of "$home") sh -c 'echo \$\$ > \"$WORK/$name.pid\"; export XDG_STATE_HOME=\"$WORK/$name.state\" XDG_CONFIG_HOME=\"$WORK/$name.config\"; exec ${SIDE_ENV:+env $SIDE_ENV} \"$BIN\" $* --record \"$WORK/$name.rec\" --force 2> \"$WORK/$name.err\"'; echo \$? > '$WORK/$name.status'; sleep 600"
}
host_side() { local home=$1; shift; side host "$home" --online --meet "mqtt://$PUBLIC_IP" "$@"; }
guest_side() { local home=$1 code=$2; shift 2; side guest "$home" --online "$code" --meet "mqtt://$PUBLIC_IP" "$@"; }
# The code a host shows, once it shows one.
code_of() {
  poll 15 side_shows "$1" "Code de la partie" || return 1
  rows_of "$1" | grep -oE '[A-HJKMNP-Z2-9]{4}-[A-HJKMNP-Z2-9]{4}' | head -1
}

# A match from the intro to the exit screen, keys on both sides, as
# tests/e2e/netplay.sh plays it; each side's legend line is kept in
# $WORK/NAME.legend once the bout is on.
play_scripted_match() {
  both_show "retard:" 20
  sleep 4.5  # the intro, which waits for a key at its end
  $T send-keys -t host x
  both_show "* █ Fight !         X"
  $T send-keys -t host Enter
  both_show "Manche : 1"
  $T send-keys -t guest Enter
  both_show "***** Manche 1 *****"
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
  poll 20 same_screens || fail "the two screens differ: $(rows_of host) / $(rows_of guest)"
  $T capture-pane -p -t host | grep -o 'ping:[^ ]* retard:[0-9]*\( relais\)\?' | head -1 > "$WORK/host.legend"
  $T capture-pane -p -t guest | grep -o 'ping:[^ ]* retard:[0-9]*\( relais\)\?' | head -1 > "$WORK/guest.legend"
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
  [ "$(cat "$WORK/host.status")" = 0 ] || fail "the host ended with status $(cat "$WORK/host.status"): $(cat "$WORK/host.err")"
  [ "$(cat "$WORK/guest.status")" = 0 ] || fail "the guest ended with status $(cat "$WORK/guest.status"): $(cat "$WORK/guest.err")"
  cmp -s "$WORK/host.rec" "$WORK/guest.rec" || { diff "$WORK/host.rec" "$WORK/guest.rec" | head -20 >&2; fail "the two recordings differ"; }
  grep -q '^key2 ' "$WORK/host.rec" || fail "the guest's keys are not in the recording"
  "$BIN" --replay "$WORK/host.rec" --headless > "$WORK/trace" || fail "the recording does not play back (status $?)"
}
