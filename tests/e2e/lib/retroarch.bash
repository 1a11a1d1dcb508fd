# What the RetroArch scripts (tests/e2e/retroarch*.sh) share, sourced first
# thing: Debian's RetroArch run headless on the game's libretro core, with
# a config of the test's own (null drivers, folders in $WORK), driven
# through its network commands and its remote RetroPad on 127.0.0.1. Its
# netplay announces nothing to the lobby server, maps no router port and
# uses no relay: nothing leaves the machine.
# The script's $1 is the game; the core is built beside it.
set -u
BIN=${1:?usage: ${0##*/} path/to/gronak}
CORE=$(dirname "$BIN")/gronak_libretro.so
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$BIN" ] || fail "$BIN is not an executable"
[ -f "$CORE" ] || fail "no core beside the game: $CORE"
RETROARCH=$(command -v retroarch) || { echo "SKIP: no retroarch (scripts/install-deps.sh installs it)"; exit 77; }
REPLAYS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../replays" && pwd)
IM=$(dpkg -L imagemagick-6.q16 2>/dev/null | grep -m1 '/bin/compare-im6.q16$')
[ -x "$IM" ] || fail "no ImageMagick (imagemagick-6.q16)"
export LC_ALL=C.UTF-8
unset LANGUAGE
WORK=$(mktemp -d)
export XDG_STATE_HOME="$WORK/.state" HOME="$WORK"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# Under the sanitizers the core is instrumented and RetroArch is not: the
# runtimes go in first, and RetroArch's own leaks are not the core's.
RA_ENV=()
if [ "${GRONAK_SANITIZED:-}" = 1 ]; then
  RA_ENV=(env "LD_PRELOAD=$(gcc -print-file-name=libasan.so):$(gcc -print-file-name=libubsan.so)"
          "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:verify_asan_link_order=0")
fi

# free_udp_ports N: N UDP ports on 127.0.0.1 that nothing holds now.
free_udp_ports() {
  python3 - "$1" <<'PY'
import socket, sys
held = []
for _ in range(int(sys.argv[1])):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(('127.0.0.1', 0))
    held.append(s)
print(' '.join(str(s.getsockname()[1]) for s in held))
PY
}

# ra_config NAME [LINE...]: writes $WORK/NAME/retroarch.cfg, headless, the
# folders its own, the core's options (French, one player unless a LINE
# says otherwise) in $WORK/NAME/options.cfg.
ra_config() {
  local name=$1
  shift
  local d=$WORK/$name
  mkdir -p "$d/states" "$d/shots" "$d/saves" "$d/system" "$d/info" "$d/cores"
  # RetroArch reads what the core supports (save states, netplay) in its
  # info file, for a core in the folder it scans.
  cp "$(dirname "${BASH_SOURCE[0]}")/../../../data/gronak_libretro.info" "$d/info/"
  ln -sf "$(readlink -f "$CORE")" "$d/cores/gronak_libretro.so"
  cat >"$d/retroarch.cfg" <<CFG
video_driver = "null"
audio_driver = "null"
input_driver = "null"
joypad_driver = "null"
menu_driver = "null"
video_vsync = "false"
config_save_on_exit = "false"
menu_enable_widgets = "false"
video_font_enable = "false"
video_gpu_screenshot = "false"
load_dummy_on_core_shutdown = "false"
global_core_options = "true"
core_options_path = "$d/options.cfg"
savefile_directory = "$d/saves"
savestate_directory = "$d/states"
screenshot_directory = "$d/shots"
system_directory = "$d/system"
libretro_info_path = "$d/info"
libretro_directory = "$d/cores"
savestate_file_compression = "false"
savestate_auto_index = "false"
savestate_thumbnail_enable = "false"
content_history_path = "$d/history.lpl"
log_verbosity = "true"
libretro_log_level = "0"
netplay_public_announce = "false"
netplay_nat_traversal = "false"
netplay_use_mitm_server = "false"
network_on_demand_thumbnails = "false"
CFG
  printf 'gronak_language = "fr"\ngronak_players = "1"\n' >"$d/options.cfg"
  local line
  for line in "$@"; do
    case $line in
      gronak_*) sed -i "/^${line%% *} /d" "$d/options.cfg"; echo "$line" >>"$d/options.cfg" ;;
      *) sed -i "/^${line%% *} /d" "$d/retroarch.cfg"; echo "$line" >>"$d/retroarch.cfg" ;;
    esac
  done
}

# ra_start NAME ARGS...: RetroArch on the core in the background, its
# output in $WORK/NAME/log; its pid in RA_PID.
ra_start() {
  local name=$1
  shift
  "${RA_ENV[@]}" "$RETROARCH" --config="$WORK/$name/retroarch.cfg" --verbose -L "$WORK/$name/cores/gronak_libretro.so" "$@" \
    >"$WORK/$name/log" 2>&1 </dev/null &
  RA_PID=$!
  PIDS+=("$RA_PID")
}

# send PORT MESSAGE: a network command (SAVE_STATE, LOAD_STATE, ...).
send() { python3 -c 'import socket,sys; socket.socket(socket.AF_INET,socket.SOCK_DGRAM).sendto(sys.argv[2].encode(),("127.0.0.1",int(sys.argv[1])))' "$1" "$2"; }

# pad PORT USER BUTTON... : each RetroPad button (its libretro id, or a name
# below) pressed for 0.1 s then let go for 0.1 s, through RetroArch's remote
# RetroPad of that user (0 or 1) at that UDP port.
pad() {
  python3 - "$@" <<'PY'
import socket, struct, sys, time
ids = {'b': 0, 'y': 1, 'select': 2, 'start': 3, 'up': 4, 'down': 5, 'left': 6, 'right': 7, 'a': 8, 'x': 9}
udp, user = int(sys.argv[1]), int(sys.argv[2])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
def state(button, down):
    s.sendto(struct.pack('<iiiiH2x', user, 1, 0, button, down), ('127.0.0.1', udp))
for name in sys.argv[3:]:
    hold = 0.1
    if ':' in name:
        name, hold = name.split(':')
        hold = float(hold)
    button = ids[name] if name in ids else int(name)
    state(button, 1); time.sleep(hold); state(button, 0); time.sleep(0.1)
PY
}

# poll SECONDS COMMAND...: runs the command every 0.1 s until it succeeds.
poll() {
  local tries=$(($1 * 10))
  shift
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# same_picture A B: the two PNGs hold the same pixels.
same_picture() { [ "$("$IM" -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# recording_of STATE OUT: the game's recording a state of the core holds
# (console/libretro/state.h: a header of 256 bytes, its length at byte 192,
# the text, zeros).
# RetroArch 1.14 wraps the core's bytes in a block of its own: found by
# the state's magic.
recording_of() {
  python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
at = data.find(b'GRONAKST')
if at < 0:
    sys.exit('no state of the core in ' + sys.argv[1])
length = int.from_bytes(data[at + 192:at + 196], 'little')
open(sys.argv[2], 'wb').write(data[at + 256:at + 256 + length])
PY
}
