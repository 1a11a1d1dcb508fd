#!/usr/bin/env bash
# Part of a bout in a real terminal: "Fight !" opens the level screen, a key
# the fight screen; two steps right, Esc back to the menu, which now offers
# "Retour au jeu", and the same bout resumed with the player where it stood.
set -u
export LC_ALL=C.UTF-8
BIN=${1:?usage: fight.sh path/to/gronak}
[ -x "$BIN" ] || { echo "FAIL: $BIN is not an executable" >&2; exit 1; }

T="tmux -L gronak-fight-$$ -f /dev/null"
WORK=$(mktemp -d)
trap '$T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- the pane:" >&2
  $T capture-pane -p >&2 2>/dev/null
  exit 1
}
# The 21 cells of every row inside the frame.
screen_rows() { $T capture-pane -p | sed -n 's/^ *│\(.*\)│ *$/\1/p'; }
row() { screen_rows 2>/dev/null | sed -n "${1}p"; }
# Waits up to 15 s for row $1 of the screen to read exactly $2.
wait_row() {
  for _ in $(seq 150); do
    [ "$(row "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  fail "row $1 never read '$2' (it reads '$(row "$1")')"
}
# Waits up to 15 s for row $1 to match the grep pattern $2.
wait_row_like() {
  for _ in $(seq 150); do
    row "$1" | grep -q -- "$2" && return 0
    sleep 0.1
  done
  fail "row $1 never matched '$2' (it reads '$(row "$1")')"
}

$T new-session -d -x 80 -y 24 \
  "LC_ALL=C.UTF-8 TERM=tmux-256color '$BIN' --seed 7 --speed 50; echo \$? > '$WORK/status'; sleep 600"

# Past the intro to the menu, then "Fight !".
wait_row_like 1 '.'
$T send-keys x
wait_row 1 "////// GRONAK ///////"
wait_row 3 "* █ Fight !         X"
$T send-keys Enter

wait_row 1 "      Level : 1      "
wait_row 4 "      Vies : 3       "
$T send-keys x
wait_row 1 "***** Level 1 *****  "
wait_row 2 " 100 <<Health>>  100 "
wait_row 7 "ZZZZZZZZZZZZZZZZZZZZZ"
# The player stands at column 2, the opponent somewhere to its right.
wait_row_like 4 '^ O  *0 *$'
wait_row_like 5 '^ ) '

# Two steps right: the player's head is now in column 4.
$T send-keys Right
wait_row_like 4 '^  O '
$T send-keys Right
wait_row_like 4 '^   O '
wait_row_like 6 '^   M '

# Esc leaves the bout with everything kept.
$T send-keys Escape
wait_row 3 "* █ Retour au jeu   X"
$T send-keys Enter
wait_row 1 "      Level : 1      "
wait_row 4 "      Vies : 3       "
$T send-keys x
wait_row 1 "***** Level 1 *****  "
wait_row_like 5 '^   ) '
wait_row_like 6 '^   M '

# Back to the menu, and out through the exit screen.
$T send-keys Escape
wait_row 3 "* █ Retour au jeu   X"
$T send-keys Escape
for _ in $(seq 50); do
  [ "$(row 1)" != "* █ Retour au jeu   X" ] && [ -n "$(row 1)" ] && break
  sleep 0.1
done
$T send-keys q
for _ in $(seq 100); do [ -s "$WORK/status" ] && break; sleep 0.1; done
[ -s "$WORK/status" ] || fail "the program did not end after the exit screen"
[ "$(cat "$WORK/status")" = 0 ] || fail "exit status $(cat "$WORK/status"), expected 0"
echo "ok: fight"
