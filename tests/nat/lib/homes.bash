# Two homes behind NAT routers and a public side, in network namespaces of
# this machine, for the online match's tests: sourced by tests/e2e/online*.sh
# and bench/online.sh after tests/e2e/lib/tmux.bash (or with WORK and fail
# set). Nothing leaves the machine: the public side is 203.0.113.0/24, the
# homes 192.168.1.0/24 and 192.168.2.0/24, all inside namespaces this file
# makes and removes, on exit too.
#
#   home 1 (192.168.1.2) -- router 1 (NAT, 203.0.113.11) --+-- public: broker,
#   home 2 (192.168.2.2) -- router 2 (NAT, 203.0.113.12) --+   coturn (.10)
#
# Each router does what a home router does: masquerades what leaves for the
# internet, lets back in only what answers it, drops what nobody asked for.
# `homes_up symmetric` gives each a new public port for every destination
# (masquerade random): no hole can be punched, only a relay helps.

PUBLIC_IP=203.0.113.10
TURN_USER=gronak
TURN_PASSWORD=sesame-$RANDOM$RANDOM
NS_PREFIX=gk$$
HOMES_NS=()
HOMES_PIDS=()

homes_can_run() {
  [ "$(id -u)" = 0 ] || return 1
  command -v ip >/dev/null && command -v nft >/dev/null || return 1
  ip netns add "${NS_PREFIX}probe" 2>/dev/null || return 1
  ip netns del "${NS_PREFIX}probe"
}

homes_down() {
  local pid ns
  for pid in "${HOMES_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${HOMES_PIDS[@]}"; do
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  HOMES_PIDS=()
  # Whatever still runs inside a namespace (a game in a tmux pane) goes with it.
  for ns in "${HOMES_NS[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
  HOMES_NS=()
}

ns_of() { echo "${NS_PREFIX}$1"; }
# in_ns NAME CMD...: runs CMD in namespace NAME (pub, r1, r2, h1, h2).
in_ns() { local ns; ns=$(ns_of "$1"); shift; ip netns exec "$ns" "$@"; }

make_ns() {
  local ns; ns=$(ns_of "$1")
  ip netns add "$ns" || fail "cannot make namespace $ns"
  HOMES_NS+=("$ns")
  ip -n "$ns" link set lo up
}

# homes_up [symmetric]
homes_up() {
  local random=
  [ "${1:-}" = symmetric ] && random=" random"
  make_ns pub
  in_ns pub ip link add pubnet type bridge
  in_ns pub ip addr add "$PUBLIC_IP/24" dev pubnet
  in_ns pub ip link set pubnet up
  local n
  for n in 1 2; do
    make_ns "r$n"
    make_ns "h$n"
    # The router's internet side, on the public bridge.
    ip link add wan netns "$(ns_of r$n)" type veth peer name "up$n" netns "$(ns_of pub)"
    in_ns pub ip link set "up$n" master pubnet up
    in_ns "r$n" ip addr add "203.0.113.1$n/24" dev wan
    in_ns "r$n" ip link set wan up
    # The home, on the router's other side.
    ip link add lan netns "$(ns_of r$n)" type veth peer name eth0 netns "$(ns_of h$n)"
    in_ns "r$n" ip addr add "192.168.$n.1/24" dev lan
    in_ns "r$n" ip link set lan up
    in_ns "h$n" ip addr add "192.168.$n.2/24" dev eth0
    [ -n "${HOMES_NO_IPV6:-}" ] && in_ns "h$n" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
    in_ns "h$n" ip link set eth0 up
    in_ns "h$n" ip route add default via "192.168.$n.1"
    in_ns "r$n" sysctl -qw net.ipv4.ip_forward=1
    in_ns "r$n" nft -f - <<NFT || fail "router $n: nftables refused its rules"
table ip nat {
  chain outgoing { type nat hook postrouting priority srcnat; oifname "wan" masquerade$random; }
}
table inet filter {
  chain passing {
    type filter hook forward priority filter; policy drop;
    iifname "lan" accept
    ct state established,related accept
  }
  chain incoming {
    type filter hook input priority filter; policy drop;
    iifname "lo" accept
    iifname "lan" accept
    ct state established,related accept
  }
}
NFT
  done
}

# homes_delay MS: each router's line to the internet delays MS each way
# (vde's wirefilter between two taps: this kernel has no netem). What runs
# for it lives in the public namespace, and goes with it.
homes_delay() {
  local ms=$1 n dir
  for n in 1 2; do
    dir="$WORK/vde$n"
    mkdir -p "$dir"
    in_ns pub ip link add "dl$n" type bridge
    in_ns pub ip link set "dl$n" up
    in_ns pub ip link set "up$n" nomaster
    in_ns pub ip link set "up$n" master "dl$n"
    in_ns pub ip tuntap add "ta$n" mode tap
    in_ns pub ip tuntap add "tb$n" mode tap
    in_ns pub ip link set "ta$n" master "dl$n" up
    in_ns pub ip link set "tb$n" master pubnet up
    in_ns pub vde_switch --daemon --hub --tap "ta$n" --sock "$dir/switch" </dev/null >"$dir/switch.log" 2>&1 ||
      fail "vde_switch did not start: $(cat "$dir/switch.log")"
    in_ns pub setsid -f sh -c "sleep infinity | wirefilter -v '$dir/switch:tap://tb$n' -d $ms" </dev/null >"$dir/wirefilter.log" 2>&1
  done
  local n
  for n in 1 2; do
    poll 5 homes_rtt "$n" >/dev/null || fail "no line through the delays: $(cat "$WORK"/vde*/wirefilter.log)"
  done
}

# homes_rtt N: the median round trip in ms from home N to the public side,
# over UDP (there is no ping here).
homes_rtt() {
  local port=$((40000 + RANDOM % 2000))
  in_ns pub python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind((sys.argv[1], int(sys.argv[2]))); s.settimeout(8)
try:
    while True:
        d, a = s.recvfrom(64); s.sendto(d, a)
except socket.timeout:
    pass' "$PUBLIC_IP" "$port" &
  local echo=$!
  sleep 0.3
  in_ns "h$1" python3 -c '
import socket, sys, time, statistics
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.settimeout(2)
times = []
for i in range(7):
    t = time.perf_counter(); s.sendto(b"x", (sys.argv[1], int(sys.argv[2])))
    try:
        s.recvfrom(64); times.append(1000 * (time.perf_counter() - t))
    except socket.timeout:
        pass
    time.sleep(0.05)
if not times: sys.exit(1)
print(round(statistics.median(times), 1))' "$PUBLIC_IP" "$port"
  local status=$?
  kill "$echo" 2>/dev/null
  wait "$echo" 2>/dev/null
  return $status
}

# A background process of the test's, stopped by homes_down.
homes_keep() { HOMES_PIDS+=("$1"); }

# The meeting point on the public side: MQTT on PUBLIC_IP:1883.
start_broker() {
  cat > "$WORK/mosquitto.conf" <<CONF
listener 1883 $PUBLIC_IP
allow_anonymous true
persistence false
log_dest stdout
CONF
  in_ns pub mosquitto -c "$WORK/mosquitto.conf" > "$WORK/mosquitto.log" 2>&1 &
  homes_keep $!
  poll 5 in_ns pub bash -c "exec 3<>/dev/tcp/$PUBLIC_IP/1883" 2>/dev/null || fail "mosquitto did not start: $(cat "$WORK/mosquitto.log")"
}

coturn_listens() { in_ns pub ss -Hlun 2>/dev/null | grep -q "$PUBLIC_IP:3478 "; }
# STUN and TURN on the public side: PUBLIC_IP:3478, one user.
start_coturn() {
  in_ns pub turnserver -n --listening-ip="$PUBLIC_IP" --relay-ip="$PUBLIC_IP" --listening-port=3478 \
    --min-port=49152 --max-port=49999 --lt-cred-mech --user="$TURN_USER:$TURN_PASSWORD" --realm=example.org \
    --fingerprint --no-tls --no-dtls --no-cli --no-software-attribute --log-file=stdout --simple-log \
    --pidfile="$WORK/turnserver.pid" ${COTURN_EXTRA:-} > "$WORK/coturn.log" 2>&1 &
  homes_keep $!
  poll 5 coturn_listens || fail "coturn did not start: $(tail -5 "$WORK/coturn.log")"
}

# The bytes each router sent to the internet (the home's traffic, as its
# ISP counts it), read off the wan device.
wan_bytes() { in_ns "r$1" cat /sys/class/net/wan/statistics/tx_bytes; }
