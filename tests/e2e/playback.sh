#!/usr/bin/env bash
# A recording played back in the terminal: q (or Q) stops it at once, in the
# middle of the intro's pictures too, and leaves the terminal as it was.
source "$(dirname "$0")/lib/tmux.bash"

rec="$(dirname "$0")/../replays/menus.rec"
for key in q Q; do
  rm -f "$WORK/status"
  new_server
  $T new-session -d -x 80 -y 24 \
    "LC_ALL=C.UTF-8 TERM=tmux-256color '$BIN' --replay '$rec'; echo \$? > '$WORK/status'; sleep 600"
  wait_for "┌─" "$key"
  sleep 1  # well inside the intro's four seconds of pictures
  $T send-keys "$key"
  wait_file "$WORK/status" "$key during the intro" 1
  [ "$(cat "$WORK/status")" = 0 ] || fail "$key: status $(cat "$WORK/status"), expected 0"
  pane_shows "┌─" && fail "$key: the frame is still on the terminal"
done
echo "ok: playback"
