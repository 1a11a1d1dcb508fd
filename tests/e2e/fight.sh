#!/usr/bin/env bash
# Part of a bout in a real terminal: "Fight !" opens the level screen, a key
# the fight screen; two steps right, Esc back to the menu, which now offers
# "Retour au jeu", and the same bout resumed with the player where it stood.
source "$(dirname "$0")/lib/tmux.bash"

row() { screen_rows 2>/dev/null | sed -n "${1}p"; }
row_is() { [ "$(row "$1")" = "$2" ]; }
row_like() { row "$1" | grep -q -- "$2"; }
# Waits up to 15 s for row $1 of the screen to read exactly $2.
wait_row() {
  poll 15 row_is "$1" "$2" || fail "row $1 never read '$2' (it reads '$(row "$1")')"
}
# Waits up to 15 s for row $1 to match the grep pattern $2.
wait_row_like() {
  poll 15 row_like "$1" "$2" || fail "row $1 never matched '$2' (it reads '$(row "$1")')"
}

new_server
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
left_menu() { [ "$(row 1)" != "* █ Retour au jeu   X" ] && [ -n "$(row 1)" ]; }
poll 5 left_menu
$T send-keys q
expect_clean_exit
echo "ok: fight"
