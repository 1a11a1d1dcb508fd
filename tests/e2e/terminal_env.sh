#!/usr/bin/env bash
# The game and its surroundings: NO_COLOR means not one colour escape; a
# terminal the game cannot use gets one clear line on stderr, status 1, and
# nothing else written to it.
source "$(dirname "$0")/lib/tmux.bash"

# Runs a shell command in a fresh pane, recording every byte written to the
# pane from the very start into $WORK/bytes.
run_in_pane() {
  rm -f "$WORK"/*
  new_server
  $T new-session -d -s game -x 80 -y 24 \
    "while [ ! -e '$WORK/go' ]; do sleep 0.05; done; $1; sleep 600"
  $T pipe-pane -t game -o "cat >> '$WORK/bytes'"
  touch "$WORK/go"
}

# SGR sequences that set a colour: 30-49 and 90-107, or 38/48 with a palette
# index; the plain resets (0, empty) and attributes do not count.
colour_escapes() {
  perl -ne 'while (/\e\[([0-9;]*)m/g) { for (split /;/, $1) { print "$1\n" if /^(3\d|4\d|9[0-7]|10[0-7])$/ } }' "$1"
}

# The menu, then out through the exit screen; $1 names the case.
play_menu_and_quit() {
  past_intro "$1"
  quit_from_menu "$1"
  wait_file "$WORK/status" "$1"
}

# With colours, the screen is drawn in them (this is what the NO_COLOR case
# below would catch).
run_in_pane "TERM=tmux-256color '$BIN' --speed 0; echo \$? > '$WORK/status'"
play_menu_and_quit "colours"
[ -n "$(colour_escapes "$WORK/bytes")" ] || fail "colours: no colour escapes with a 256-colour terminal"

run_in_pane "NO_COLOR=1 TERM=tmux-256color '$BIN' --speed 0; echo \$? > '$WORK/status'"
play_menu_and_quit "NO_COLOR"
found=$(colour_escapes "$WORK/bytes" | sort -u | tr '\n' ' ')
[ -z "$found" ] || fail "NO_COLOR: colour escapes were sent (SGR $found)"

# Case | how the game is started | the one line expected on stderr.
while IFS='|' read -r -u 3 what start message; do
  run_in_pane "$start 2> '$WORK/stderr'; echo \$? > '$WORK/status'"
  wait_file "$WORK/status" "$what"
  [ "$(cat "$WORK/status")" = 1 ] || fail "$what: status $(cat "$WORK/status"), expected 1"
  [ "$(cat "$WORK/stderr")" = "$message" ] ||
    fail "$what: stderr reads '$(cat "$WORK/stderr")', expected '$message'"
  sleep 0.2
  if [ -s "$WORK/bytes" ] && grep -q $'\e' "$WORK/bytes"; then
    fail "$what: escape codes were written to the terminal"
  fi
done 3<<EOF
TERM=dumb|TERM=dumb '$BIN' --speed 0|gronak: the terminal 'dumb' cannot place the cursor
TERM unset|env -u TERM '$BIN' --speed 0|gronak: TERM is not set
TERM unknown|TERM=no-such-terminal '$BIN' --speed 0|gronak: the terminal 'no-such-terminal' is not known
stdin not a terminal|TERM=tmux-256color '$BIN' --speed 0 < /dev/null|gronak: standard input is not a terminal
stdout not a terminal|TERM=tmux-256color '$BIN' --speed 0 > '$WORK/stdout'|gronak: standard output is not a terminal
EOF

echo "ok: terminal environment"
