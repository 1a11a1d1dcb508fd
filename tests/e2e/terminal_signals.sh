#!/usr/bin/env bash
# Every way out gives the terminal back: Ctrl-C, SIGTERM, SIGHUP and crashes
# end the program with the terminal's modes as before and the status of the
# signal; Ctrl-Z suspends it cleanly and fg brings the whole screen back.
source "$(dirname "$0")/lib/tmux.bash"

# Starts the game from a shell that records the modes, the game's pid and
# its status; the pane stays open afterwards to be looked at.
launch() {
  rm -f "$WORK"/*
  new_server
  $T new-session -d -x 80 -y 24 "ulimit -c 0; trap : INT QUIT; stty -g > '$WORK/before';
    sh -c 'echo \$\$ > \"$WORK/pid\"; exec env TERM=tmux-256color \"$BIN\" --speed 0'
    echo \$? > '$WORK/status'; stty -g > '$WORK/after'; sleep 600"
  past_intro "$1"
}

# The program has ended with `status` and left the terminal as it found it:
# same modes, main screen back, cursor shown.
expect_restored() {
  local what=$1 status=$2
  wait_file "$WORK/after" "$what"
  [ "$(cat "$WORK/status")" = "$status" ] || fail "$what: status $(cat "$WORK/status"), expected $status"
  cmp -s "$WORK/before" "$WORK/after" || fail "$what: stty -g changed: $(cat "$WORK/before") -> $(cat "$WORK/after")"
  [ "$($T display -p '#{alternate_on}')" = 0 ] || fail "$what: still on the game's screen"
  [ "$($T display -p '#{cursor_flag}')" = 1 ] || fail "$what: the cursor is still hidden"
}

launch "Ctrl-C"
$T send-keys C-c
expect_restored "Ctrl-C" 130

# And in the middle of a bout, while the ticks run.
launch "Ctrl-C in a fight"
$T send-keys Enter
wait_for "Level : 1" "Ctrl-C in a fight"
$T send-keys Enter
wait_for "ZZZZZZZZZZZZZZZZZZZZZ" "Ctrl-C in a fight"
$T send-keys Right Right
sleep 0.3
$T send-keys C-c
expect_restored "Ctrl-C in a fight" 130

# Signal, number: the status is 128 + the number.
for sig in TERM:15 HUP:1 QUIT:3 SEGV:11 ABRT:6; do
  name=${sig%%:*} number=${sig##*:}
  launch "SIG$name"
  kill -"$name" "$(cat "$WORK/pid")"
  expect_restored "SIG$name" $((128 + number))
done

# Ctrl-Z and fg need a shell with job control in the pane.
rm -f "$WORK"/*
new_server
$T new-session -d -x 80 -y 24 "env -i PATH=\"\$PATH\" LC_ALL=C.UTF-8 TERM=tmux-256color PS1='$ ' bash --norc --noprofile -i"
wait_for '$' "Ctrl-Z"
$T send-keys "stty -g > '$WORK/before'; '$BIN' --speed 0; stty -g > '$WORK/after'" Enter
past_intro "Ctrl-Z"
$T send-keys Down
wait_for "* █ Aide            |" "Ctrl-Z"
$T send-keys C-z
wait_for "Stopped" "Ctrl-Z"
[ "$($T display -p '#{alternate_on}')" = 0 ] || fail "Ctrl-Z: the game's screen stayed up while suspended"
stty_while_stopped=$(mktemp -p "$WORK")
$T send-keys "stty -g > '$stty_while_stopped'" Enter
wait_file "$stty_while_stopped" "Ctrl-Z"
cmp -s "$WORK/before" "$stty_while_stopped" || fail "Ctrl-Z: the modes were not restored while suspended"
$T send-keys "fg" Enter
wait_for "* █ Aide            |" "fg"
expected=$(printf '%s\n' "$main_menu" | sed 's/^\* █ Fight/*   Fight/; s/^\*   Aide/* █ Aide/')
rows=$(screen_rows)
[ "$rows" = "$expected" ] || fail "fg: the screen did not come back whole:
$rows"
$T capture-pane -p | grep -qF 'Enter:EXE Esc:ESC' || fail "fg: the key legend did not come back"
# Still playable after the resume.
quit_from_menu "fg"
wait_file "$WORK/after" "fg"
cmp -s "$WORK/before" "$WORK/after" || fail "fg: stty -g changed after the game ended"

echo "ok: terminal signals"
