#!/usr/bin/env bash
# The window is a module loaded when --window asks for it: the program links
# no SDL2, a terminal game maps none of it, the window's process does; where
# the module, or SDL2 beneath it, is missing, --window says so in one line
# with status 1 and the rest of the game plays on. Skipped (77) by a build
# without the window.
source "$(dirname "$0")/lib/tmux.bash"
SKIP=77
MODULE=$(dirname "$BIN")/lib/gronak/window.so
if [ ! -f "$MODULE" ]; then
  "$BIN" --window 2>&1 </dev/null | grep -q "this build has no window" && { echo "SKIP: this build has no window"; exit $SKIP; }
  fail "no module at $MODULE"
fi
REPLAYS=$(cd "$(dirname "$0")/../replays" && pwd)
maps_of() { cat "/proc/$1/maps" 2>/dev/null; }

# Nothing of SDL2 among the libraries the program needs, directly or not.
ldd "$BIN" >"$WORK/ldd" || fail "ldd $BIN"
grep -q libncursesw "$WORK/ldd" || fail "ldd lists no ncursesw: $(cat "$WORK/ldd")"
grep -qi sdl "$WORK/ldd" && fail "the program needs SDL2: $(grep -i sdl "$WORK/ldd")"
grep -q libSDL2 "$(dirname "$BIN")/lib/gronak/window.so" || fail "the module does not name SDL2"

# A terminal game, in play: nothing of SDL2 or of the module in its memory.
new_server
$T new-session -d -x 80 -y 24 "exec '$BIN'"
pid=$($T list-panes -F '#{pane_pid}')
past_intro "terminal game"
maps_of "$pid" >"$WORK/maps"
grep -q libncursesw "$WORK/maps" || fail "cannot read the maps of the terminal game ($pid)"
grep -E 'libSDL2|/window\.so' "$WORK/maps" && fail "the terminal game maps the window's libraries"
quit_from_menu "terminal game"

# Where the module is missing (the program alone in a folder) or SDL2 is (a
# library of its name that does not load), one line and status 1; the
# program itself still runs.
mkdir -p "$WORK/alone" "$WORK/tree/bin" "$WORK/tree/lib/gronak" "$WORK/nosdl"
cp "$BIN" "$WORK/alone/gronak"
cp "$BIN" "$WORK/tree/bin/gronak"
cp "$MODULE" "$WORK/tree/lib/gronak/window.so"
: >"$WORK/nosdl/libSDL2-2.0.so.0"
expect_one_line() {  # CASE EXPECTED-MESSAGE-PATTERN COMMAND...
  local case=$1 pattern=$2
  shift 2
  DISPLAY=:0 "$@" --window >"$WORK/out" 2>"$WORK/err" </dev/null
  local status=$?
  [ $status -eq 1 ] || fail "$case: status $status, expected 1"
  [ -s "$WORK/out" ] && fail "$case wrote to standard output"
  [ "$(wc -l <"$WORK/err")" = 1 ] || fail "$case: not one line: $(cat "$WORK/err")"
  grep -qE "$pattern" "$WORK/err" || fail "$case says: $(cat "$WORK/err")"
}
expect_one_line "no module" "^gronak: cannot open a window: its module is not installed \(.*/lib/gronak/window\.so\)$" \
  "$WORK/alone/gronak"
expect_one_line "no SDL2" "^gronak: cannot open a window: .*libSDL2-2\.0\.so\.0: " \
  env LD_LIBRARY_PATH="$WORK/nosdl" "$WORK/tree/bin/gronak"
for run in "$WORK/alone/gronak" "env LD_LIBRARY_PATH=$WORK/nosdl $WORK/tree/bin/gronak"; do
  $run --replay "$REPLAYS/menus.rec" --headless >"$WORK/trace" </dev/null || fail "$run: playback status $?"
  cmp -s "$REPLAYS/menus.trace" "$WORK/trace" || fail "$run plays menus.rec back differently"
done

# The window's process maps SDL2 and the module, on a display of its own.
if [ -z "${GRONAK_UNDER_XVFB:-}" ]; then
  for _ in 1 2 3; do
    xvfb-run -a -s '-screen 0 640x480x24' env GRONAK_UNDER_XVFB=1 bash "$0" "$BIN" 2>"$WORK/xvfb"
    status=$?
    grep -q "Xvfb failed to start" "$WORK/xvfb" || break
    sleep 1
  done
  cat "$WORK/xvfb" >&2
  [ $status -eq 0 ] && echo "window module: ok"
  exit $status
fi
"$BIN" --window >"$WORK/window-out" 2>&1 </dev/null &
pid=$!
timeout 10 xdotool search --sync --name '^GRONAK' >/dev/null || { kill $pid; fail "no window came up"; }
maps_of "$pid" >"$WORK/maps"
kill $pid
wait $pid 2>/dev/null
grep -q libSDL2 "$WORK/maps" || fail "the window's process maps no SDL2"
grep -q "/lib/gronak/window\.so" "$WORK/maps" || fail "the window's process maps no module"
