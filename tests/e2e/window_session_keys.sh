#!/usr/bin/env bash
# The window: F2 in the intro's pictures is taken at once (at --speed 1000
# they last 40 s), and what a playback is doing stays in the title for as
# long as it lasts.
source "$(dirname "$0")/lib/window.bash"
under_xvfb
title_is() {  # title_is TITLE SECONDS CASE
  timeout "$2" xdotool search --sync --name "^$1\$" >/dev/null || fail "$3: the title never said '$1'"
}

start --speed 1000
keys F2
title_is "GRONAK - Sauvegarde faite" 1 "F2 in the intro"
close

start --replay "$(dirname "$0")/../replays/won_bout.rec"
title_is "GRONAK - Lecture 1x" 5 "a playback"
keys space
title_is "GRONAK - Pause 1x" 2 "paused"
sleep 4
xdotool search --name '^GRONAK - Pause 1x$' >/dev/null || fail "'Pause 1x' left the title while the playback was still paused"
keys plus
title_is "GRONAK - Pause 2x" 2 "faster"
close
echo "window session keys: ok"
