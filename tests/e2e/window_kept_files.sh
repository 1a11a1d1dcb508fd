#!/usr/bin/env bash
# What the desktop entry runs, --window --continue, with a FIFO where the
# kept game goes: the window comes up at once, its title says the kept game
# was set aside, and the FIFO is left as it was.
source "$(dirname "$0")/lib/window.bash"
under_xvfb
STATE="$XDG_STATE_HOME/gronak"

mkdir -p "$STATE"
mkfifo "$WORK/fifo"
ln -s "$WORK/fifo" "$STATE/game.rec"
start --continue
timeout 5 xdotool search --sync --name '^GRONAK - La partie gardee ne se rejoue pas : mise de cote$' >/dev/null ||
  fail "the title never said the kept game was set aside"
close
[ -L "$STATE/game.rec.bad" ] && [ -p "$WORK/fifo" ] || fail "the link was not set aside, or the FIFO moved"
grep -qF "$STATE/game.rec: not a regular file; moved to $STATE/game.rec.bad, a new game starts" "$WORK/out" ||
  fail "standard error says: $(cat "$WORK/out")"
echo "window kept files: ok"
