#!/usr/bin/env bash
# With neither HOME nor XDG_STATE_HOME there is no folder to keep the game
# in: the game is kept in memory for the run, quick save and load work all
# the same, and nothing is written anywhere.
source "$(dirname "$0")/lib/tmux.bash"

mkdir "$WORK/here"
new_server
$T new-session -d -x 80 -y 24 -c "$WORK/here" \
  "env -u HOME -u XDG_STATE_HOME LC_ALL=C.UTF-8 TERM=tmux-256color \"$BIN\" --seed 7 --speed 10 2>'$WORK/err'; echo \$? > '$WORK/status'; sleep 600"
past_intro
$T send-keys Enter
wait_for "Vies : 3"
$T send-keys Enter
sleep 0.3
$T send-keys Right Right
sleep 0.3
# The panic screen stands still until a key: F2 there, then back to the
# bout and on, then F4 brings the panic screen back.
$T send-keys p
wait_for "25088"
panic=$(screen_rows)
$T send-keys F2
wait_for "Sauvegarde faite" "F2"
$T send-keys x
poll 5 sh -c "! $T capture-pane -p | grep -qF 25088" || fail "the panic screen did not go"
sleep 0.3
$T send-keys o Right
sleep 0.3
$T send-keys F4
wait_for "Sauvegarde reprise" "F4"
wait_for "25088" "F4"
[ "$(screen_rows)" = "$panic" ] || fail "F4 shows
$(screen_rows)
not the panic screen saved
$panic"
$T send-keys x Escape
wait_for "Retour au jeu"
quit_from_menu
expect_clean_exit
[ -z "$(ls -A "$WORK/here")" ] || fail "files written in the current folder: $(ls -A "$WORK/here")"
[ ! -e "$WORK/.state" ] || fail "the game wrote into XDG_STATE_HOME, which it was not given"
echo "ok: kept_in_memory"
