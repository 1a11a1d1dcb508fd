# What the window's end-to-end scripts share, sourced first thing: a display
# of their own under Xvfb, the game in a window at 0,0, keys as a desktop
# sends them, a close as a window manager sends it, and the LCD read off the
# X screen. The script's $1 is the game, $2 the helper that sends
# WM_DELETE_WINDOW (built beside the tests). A build without the window
# skips (77).
set -u
# The game's texts in French, whatever the tester speaks.
export LC_ALL=C.UTF-8
unset LANGUAGE
BIN=${1:?usage: ${0##*/} path/to/gronak [wm_close]}
SKIP=77
WM_CLOSE=${2:-$(dirname "$BIN")/tests/wm_close}
if env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$BIN" --window 2>&1 | grep -q "this build has no window"; then
  echo "SKIP: this build has no window"
  exit $SKIP
fi
fail() { echo "FAIL: $*" >&2; exit 1; }

# under_xvfb: from here on the script runs again on a display of its own,
# with a work folder and ImageMagick's tools.
under_xvfb() {
  if [ -z "${GRONAK_UNDER_XVFB:-}" ]; then
    # xvfb-run -a can lose the race for a display number to another one
    # starting at the same moment: then it says so and the run is tried again.
    local errors status
    errors=$(mktemp)
    for _ in 1 2 3; do
      xvfb-run -a -s '-screen 0 1024x768x24' env GRONAK_UNDER_XVFB=1 bash "$0" "$BIN" "$WM_CLOSE" 2>"$errors"
      status=$?
      grep -q "Xvfb failed to start" "$errors" || break
      sleep 1
    done
    cat "$errors" >&2
    rm -f "$errors"
    exit $status
  fi
  [ -x "$WM_CLOSE" ] || fail "no $WM_CLOSE"
  # ImageMagick's own tools: another convert may come first on PATH.
  IM=$(dirname "$(dpkg -L imagemagick-6.q16 | grep '/bin/convert-im6.q16$')")
  WORK=$(mktemp -d)
  # The game keeps the game in progress there: never in the tester's own home.
  export XDG_STATE_HOME="$WORK/.state"
  PID=
  # Helpers in the background, stopped at the end with the game.
  HELPERS=()
  trap 'kill $PID "${HELPERS[@]}" 2>/dev/null; rm -rf "$WORK"' EXIT
}
# second_xvfb: an X server of the script's own beside the first, one that
# can be stopped and that asks no client for a cookie: its display number
# in $XNUMBER, its pid in $XPID.
second_xvfb() {
  exec 3< <(Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp 2>/dev/null & echo "pid $!"; wait)
  # Its pid and, once it is up, its display number, in either order.
  XPID= XNUMBER=
  local line
  for _ in 1 2; do
    read -r -t 10 line <&3
    case $line in
      pid\ *) XPID=${line#pid } ;;
      *) XNUMBER=$line ;;
    esac
  done
  [ -n "$XNUMBER" ] && [ -n "$XPID" ] || fail "no second Xvfb"
  HELPERS+=("$XPID")
}
convert() { "$IM/convert-im6.q16" "$@"; }
import() { "$IM/import-im6.q16" "$@"; }
compare() { "$IM/compare-im6.q16" "$@"; }

# start ARGS...: the game in a window, at 0,0 so that nothing is cropped.
# A script's background job starts with SIGINT and SIGQUIT ignored, which
# the game then leaves so: give it the defaults a desktop gives it.
start() {
  perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; exec @ARGV or die' "$BIN" --window "$@" >"$WORK/out" 2>&1 &
  PID=$!
  WID=$(timeout 10 xdotool search --sync --name '^GRONAK') || fail "no window came up ($*)"
  WID=${WID%%$'\n'*}
  xdotool windowmove --sync "$WID" 0 0
}
keys() { xdotool key --window "$WID" --delay 60 "$@"; }
# ended SECONDS WHAT: the game is gone within SECONDS of WHAT; its status
# in $status. (The shell's own word on a death by signal is not the game's.)
ended() {
  { for _ in $(seq $(($1 * 20))); do kill -0 "$PID" || break; sleep 0.05; done; } 2>/dev/null
  kill -0 "$PID" 2>/dev/null && fail "still running $1 s after $2"
  { wait "$PID"; } 2>/dev/null
  status=$?
  PID=
}
# close: WM_DELETE_WINDOW, and the program is gone within a second, status 0.
close() {
  "$WM_CLOSE" "$WID" || fail "wm_close"
  ended 1 "the close"
  [ $status -eq 0 ] || fail "status $status after the close: $(cat "$WORK/out")"
}
# lcd_shot FILE [SCALE]: the window's LCD at 0,0 as the X screen shows it,
# divided by its scale (4 by default), as FILE.
lcd_shot() {
  local scale=${2:-4}
  import -window root "$WORK/root.png"
  convert "$WORK/root.png" -crop "$((128 * scale))x$((64 * scale))+0+0" +repage -sample "$((100 / scale))%" \
    -define png:color-type=2 "$1"
}
# same_pictures A B: the two pictures have the same pixels.
same_pictures() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
