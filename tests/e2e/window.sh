#!/usr/bin/env bash
# The window of the real binary under Xvfb: keys typed with xdotool reach the
# game (arrows, Enter, Esc, F6); what the window shows, divided by its scale,
# is --screenshot of the same screen, at 4 x and after a resize to 5 x; a
# close sent as a window manager sends it ends the program with status 0, in
# the game and in a playback; q stops a playback in the window. The window
# carries the game's icon and the desktop entry's class; F1 shows the keys.
# A hang-up or Ctrl-\ leaves the recording whole and ends by the signal; a
# display that does not answer, a window destroyed by another client and a
# server that goes away each end the program in one line, status 1. Skipped
# (77) by a build without the window.
source "$(dirname "$0")/lib/window.bash"

# Without a display the window says so in one line, status 1; a build
# without SDL2 says that it has none.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$BIN" --window 2>&1)
status=$?
[ $status -eq 1 ] || { echo "FAIL: --window with no display: status $status" >&2; exit 1; }
[ "$out" = "gronak: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" ] ||
  { echo "FAIL: --window with no display says: $out" >&2; exit 1; }

# A display that does not answer: SDL would play unseen on its offscreen
# driver. One line naming it, status 1, at once, and no recording left.
# Among them one that takes the connection and never says a word, as a
# stale ssh forwarding does: a listener on 127.0.0.1 that accepts nothing.
rec=$(mktemp -u)
silent=$(mktemp)
python3 -c 'import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
print(s.getsockname()[1] - 6000, flush=True)
time.sleep(60)' >"$silent" &
silent_pid=$!
trap 'kill $silent_pid 2>/dev/null; rm -f "$silent"' EXIT
for _ in $(seq 100); do [ -s "$silent" ] && break; sleep 0.1; done
[ -s "$silent" ] || fail "the silent listener did not start"
silent_display=127.0.0.1:$(cat "$silent")
while IFS='|' read -r display wayland said; do
  start=$(date +%s%N)
  out=$(env -u SDL_VIDEODRIVER DISPLAY="$display" WAYLAND_DISPLAY="$wayland" timeout 10 "$BIN" --window --record "$rec" 2>&1)
  status=$?
  took=$((($(date +%s%N) - start) / 1000000))
  [ $status -eq 1 ] || { echo "FAIL: --window on '$display' '$wayland': status $status: $out" >&2; exit 1; }
  [ "$out" = "gronak: cannot open a window: no display answers at $said" ] ||
    { echo "FAIL: --window on '$display' '$wayland' says: $out" >&2; exit 1; }
  [ $took -lt 5000 ] || { echo "FAIL: --window on '$display' '$wayland' took $took ms to give up" >&2; exit 1; }
  [ ! -e "$rec" ] || { echo "FAIL: a recording was left by a window that never opened" >&2; exit 1; }
done <<CASES
:999||DISPLAY ':999'
nohost:0||DISPLAY 'nohost:0'
$silent_display||DISPLAY '$silent_display'
|nowhere|WAYLAND_DISPLAY 'nowhere'
CASES
kill $silent_pid
rm -f "$silent"
trap - EXIT

# Everything else on a display of our own.
under_xvfb

# lcd_matches EXPECTED.png SCALE LEFT TOP: the window's LCD area, at that
# place and scale, is EXPECTED scaled up; around it, the case colour.
lcd_matches() {
  local expected=$1 scale=$2 left=$3 top=$4 w=$((128 * $2)) h=$((64 * $2)) differ
  convert "$expected" -define png:color-type=2 "$WORK/expected.png"
  # A loaded machine may take a moment to draw: look again for up to 10 s.
  for _ in $(seq 20); do
    sleep 0.5
    import -window root "$WORK/root.png"
    convert "$WORK/root.png" -crop "${w}x${h}+${left}+${top}" +repage -sample "$((100 / scale))%" \
      -define png:color-type=2 "$WORK/lcd.png"
    differ=$(compare -metric AE "$WORK/lcd.png" "$WORK/expected.png" null: 2>&1)
    [ "$differ" = 0 ] && break
  done
  [ "$differ" = 0 ] || fail "the window's LCD at ${scale}x differs from the screenshot in $differ pixels"
  # The area really is scale x scale squares: scaled back up, it is the crop.
  convert "$WORK/lcd.png" -sample "${w}x${h}!" "$WORK/up.png"
  convert "$WORK/root.png" -crop "${w}x${h}+${left}+${top}" +repage "$WORK/crop.png"
  differ=$(compare -metric AE "$WORK/up.png" "$WORK/crop.png" null: 2>&1)
  [ "$differ" = 0 ] || fail "the LCD at ${scale}x is not made of ${scale}x${scale} squares ($differ pixels)"
  if [ "$left" -gt 0 ]; then
    local pixel
    pixel=$(convert "$WORK/root.png" -format '%[hex:u.p{'$((left - 1))','$top'}]' info:)
    [ "$pixel" = 1B1D1C ] || fail "left of the LCD is #$pixel, not the case colour"
    pixel=$(convert "$WORK/root.png" -format '%[hex:u.p{'$((left + w))','$((top + h - 1))'}]' info:)
    [ "$pixel" = 1B1D1C ] || fail "right of the LCD is #$pixel, not the case colour"
  fi
}

# 1. A game into a bout and onto the panic screen, recorded; the keys go
#    to the window as a desktop sends them.
start --record "$WORK/game.rec" --seed 7 --speed 25
sleep 2                  # the intro, 1.2 s at this speed, ends on a key
keys x Down Up Down Up Return
sleep 0.3
keys Return              # the level screen's key: the bout begins
sleep 0.2
keys Left Right Escape   # a step back and forth, then to the menu
sleep 0.3
keys Return              # "Retour au jeu"
sleep 0.3
keys Return              # its level screen
sleep 0.2
keys F6                  # the panic screen
sleep 0.3
"$BIN" --replay "$WORK/game.rec" --headless --screenshot "$WORK/panic.png" >"$WORK/trace" ||
  fail "the recording does not play back: $(cat "$WORK/trace" | tail -3)"
grep -q "Ans" "$WORK/trace" || fail "the game never showed the panic screen"
grep -q "Retour au jeu" "$WORK/trace" || fail "Esc never took the bout back to the menu"
for code in 72 80 75 77 28 1 64; do
  grep -q "code $code\$" "$WORK/trace" || fail "key code $code never reached the game"
done
lcd_matches "$WORK/panic.png" 4 0 0
close

# 2. The same recording played back in the window: it ends on the panic
#    screen and waits; a resize to 700 x 400 draws it at 5 x, centred.
start --replay "$WORK/game.rec" --speed 25
sleep 3
lcd_matches "$WORK/panic.png" 4 0 0
xdotool windowsize --sync "$WID" 700 400
lcd_matches "$WORK/panic.png" 5 30 40
close

# 3. q stops a playback in the window at once, in the middle of the intro.
start --replay "$WORK/game.rec"
sleep 1
keys q 2>/dev/null  # the window may be gone before xdotool sends the release
ended 2 "q"
[ $status -eq 0 ] || fail "status $status after q: $(cat "$WORK/out")"

# 4. The window's class is the desktop entry's StartupWMClass, and its icon
#    (_NET_WM_ICON) the 128 x 128 one the package installs, pixel for pixel.
#    F1 shows the keys under the LCD, and the title's hint goes.
start
wm_class=$(sed -n 's/^StartupWMClass=//p' "$(dirname "$0")/../../data/org.example.gronak.desktop")
[ -n "$wm_class" ] || fail "the desktop entry has no StartupWMClass"
got=$(xprop -id "$WID" WM_CLASS)
[ "$got" = "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ] || fail "the window's class: $got, not $wm_class"
xprop -id "$WID" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr ',' '\n' | tr -d ' ' >"$WORK/icon"
[ "$(head -n 2 "$WORK/icon" | tr '\n' ' ')" = "128 128 " ] || fail "the window's icon is not 128 x 128: $(head -c 80 "$WORK/icon")"
ICONS=$(dirname "$BIN")/install-files/icons
count_of() { tail -n +3 "$WORK/icon" | grep -cx "$1"; }
# ARGB as X keeps it, against the drawn icon's histogram.
dark=$(count_of $((0xff222e31)))
light=$(count_of $((0xffcfe0cc)))
[ $((dark + light)) -eq $((128 * 128)) ] || fail "the window's icon has other colours than the LCD's"
histogram=$(convert "$ICONS/128x128/gronak.png" -format %c histogram:info:-)
echo "$histogram" | grep -qi "^ *$dark:.*#222E31" || fail "the window's icon has $dark dark pixels; the drawn one: $histogram"
[ "$(xdotool getwindowname "$WID")" = "GRONAK - F1 : les touches" ] || fail "the title is '$(xdotool getwindowname "$WID")'"
height() { xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p'; }
before=$(height)
keys F1
sleep 0.5
[ "$(xdotool getwindowname "$WID")" = GRONAK ] || fail "after F1 the title is '$(xdotool getwindowname "$WID")'"
[ "$(height)" -gt "$before" ] || fail "F1 did not grow the window for the strip ($before, then $(height))"
close

# 5. A hang-up or Ctrl-\ in a bout: the recording is left whole, its last
#    polls too, and the program ends by the signal.
for sig in HUP QUIT; do
  start --record "$WORK/$sig.rec" --seed 7 --speed 25
  sleep 2
  keys x Return
  sleep 0.3
  keys Return c       # the level screen's key, then a head-butt in the bout
  sleep 1
  kill -"$sig" "$PID"
  # The wait looks for a signal at least every half second.
  ended 2 "SIG$sig"
  want=$((128 + $(kill -l "$sig")))
  [ $status -eq $want ] || fail "SIG$sig: status $status, not $want: $(cat "$WORK/out")"
  [ ! -s "$WORK/out" ] || fail "SIG$sig: the program said: $(cat "$WORK/out")"
  [ "$(tail -c 1 "$WORK/$sig.rec" | od -An -c | tr -d ' ')" = '\n' ] || fail "SIG$sig: the recording ends in a partial line"
  tail -n 1 "$WORK/$sig.rec" | grep -q '^idle [0-9]*$' || fail "SIG$sig: the bout's last polls were lost: $(tail -n 2 "$WORK/$sig.rec")"
  "$BIN" --replay "$WORK/$sig.rec" --headless >"$WORK/trace" || fail "SIG$sig: the recording does not play back"
  grep -q "code 29\$" "$WORK/trace" || fail "SIG$sig: the head-butt is not in the recording"
done

# 6. Another client destroys the window: one line, status 1, at once.
start
xdotool windowclose "$WID"
ended 2 "its window was destroyed"
[ $status -eq 1 ] || fail "status $status after the window was destroyed: $(cat "$WORK/out")"
[ "$(wc -l <"$WORK/out")" -eq 1 ] && grep -q '^gronak: the window was lost' "$WORK/out" ||
  fail "a destroyed window says: $(cat "$WORK/out")"

# 7. The X server goes away: one line naming it, status 1, at once.
second_xvfb
DISPLAY=:$XNUMBER "$BIN" --window >"$WORK/out" 2>&1 &
PID=$!
DISPLAY=:$XNUMBER timeout 10 xdotool search --sync --name '^GRONAK' >/dev/null || fail "no window on the second Xvfb"
kill "$XPID"
HELPERS=()
ended 2 "its X server went away"
[ $status -eq 1 ] || fail "status $status after the X server went away: $(cat "$WORK/out")"
[ "$(cat "$WORK/out")" = "gronak: lost the connection to the display ':$XNUMBER'" ] ||
  fail "a lost X server says: $(cat "$WORK/out")"
echo "window: ok"
