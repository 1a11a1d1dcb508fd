#!/usr/bin/env bash
# The game's own files as an attacker or a second program leaves them: a
# --continue FILE that does not play is refused at once, before the terminal;
# a kept game that does not play says so on the screen as the new game
# starts; a FIFO in place of game.rec or quicksave.rec blocks nothing, and a
# kill is taken at once; two programs on one kept game: the second says so at
# once, keeps nothing, and the first's game is kept whole; with nowhere to
# keep it, the first bout says so.
source "$(dirname "$0")/lib/tmux.bash"

STATE="$XDG_STATE_HOME/gronak"
trace_end_rows() { sed -n '/^end$/,$p' "$1" | sed -n '2,9s/^|\(.*\)|$/\1/p'; }
# start NAME ARGS...: the game in a session of its own on this server, its
# stderr in $WORK/NAME.err, its status in $WORK/NAME.status.
start() {
  local name=$1
  shift
  rm -f "$WORK/$name.status" "$WORK/$name.pid"
  $T new-session -d -s "$name" -x 80 -y 24 \
    "sh -c 'echo \$\$ > \"$WORK/$name.pid\"; exec env LC_ALL=C.UTF-8 TERM=tmux-256color \"$BIN\" $* 2>\"$WORK/$name.err\"'; echo \$? > '$WORK/$name.status'; sleep 600"
  wait_file "$WORK/$name.pid" "$name"
}
shows() { $T capture-pane -p -t "$1" 2>/dev/null | grep -qF -- "$2"; }
wait_in() { poll "${4:-10}" shows "$1" "$2" || fail "${3:-$1}: never showed '$2'"; }
rows_of() { $T capture-pane -p -t "$1" | sed -n 's/^ *│\(.*\)│ *$/\1/p'; }
to_menu() {  # to_menu NAME: a key ends the intro, and the menu comes up
  wait_in "$1" "┌─"
  $T send-keys -t "$1" x
  wait_in "$1" "* █ Fight !         X"
}
quit() {  # quit NAME: Esc to the exit screen from the menu, a key, and it ends
  $T send-keys -t "$1" Escape
  wait_in "$1" "GRONAK version 1.00"
  $T send-keys -t "$1" q
  wait_file "$WORK/$1.status" "$1"
}

# 1. --continue FILE out of sync: refused at once, with the file and line, as
#    a syntax error in it is, before any terminal is wanted.
printf 'gronak-replay 1\nseed 5\nkey 28\n' > "$WORK/oos.rec"
"$BIN" --continue "$WORK/oos.rec" </dev/null >/dev/null 2>"$WORK/err"
status=$?
[ $status = 2 ] || fail "--continue out of sync: status $status ($(cat "$WORK/err")), expected 2"
[ "$(cat "$WORK/err")" = "gronak: $WORK/oos.rec:2: out of sync: the game does not take this event there" ] ||
  fail "--continue out of sync says: $(cat "$WORK/err")"

# 2. A kept game out of sync: said on the screen as the new game starts,
#    and on standard error afterwards.
new_server
mkdir -p "$STATE"
cp "$WORK/oos.rec" "$STATE/game.rec"
start one --continue
wait_in one "La partie gardee ne se rejoue pas : mise de cote" "kept game out of sync"
to_menu one
quit one
[ "$(cat "$WORK/one.err")" = "gronak: the kept game does not play (out of sync at line 2); moved to $STATE/game.rec.bad, a new game starts" ] ||
  fail "kept game out of sync: stderr says: $(cat "$WORK/one.err")"
cmp -s "$STATE/game.rec.bad" "$WORK/oos.rec" || fail "the kept game out of sync was not set aside whole"

# 3. game.rec a link to a FIFO: the intro comes at once, the link is set
#    aside (the next free name) and the FIFO left as it was.
new_server
mkfifo "$WORK/fifo"
ln -s "$WORK/fifo" "$STATE/game.rec"
start two --continue
wait_in two "La partie gardee ne se rejoue pas : mise de cote" "a FIFO kept" 3
to_menu two
quit two
[ "$(cat "$WORK/two.err")" = "gronak: $STATE/game.rec: not a regular file; moved to $STATE/game.rec.bad.2, a new game starts" ] ||
  fail "a FIFO kept: stderr says: $(cat "$WORK/two.err")"
[ -L "$STATE/game.rec.bad.2" ] && [ -p "$WORK/fifo" ] || fail "a FIFO kept: not set aside as a link, or the FIFO moved"

# 4. quicksave.rec a FIFO: F4 says the quick save does not play, at once,
#    and a SIGTERM then ends the game at once.
new_server
mkfifo "$STATE/quicksave.rec"
start three
to_menu three
$T send-keys -t three F4
wait_in three "La sauvegarde ne se rejoue pas" "F4 on a FIFO" 2
kill -TERM "$(cat "$WORK/three.pid")"
wait_file "$WORK/three.status" "SIGTERM after F4 on a FIFO" 2
[ "$(cat "$WORK/three.status")" = 143 ] || fail "SIGTERM: status $(cat "$WORK/three.status"), expected 143"
rm -f "$STATE/quicksave.rec"

# 5. Two programs on one kept game. The first continues a bout; the second,
#    started meanwhile, says at once that it keeps nothing, and plays; its
#    quick save is its own. The first's keys all reach the kept game.
new_server
rm -f "$STATE/game.rec"
printf 'gronak-replay 1\nkey 120\nkey 28\nkey 13\nseed 11\n' > "$WORK/start.rec"
start first --continue "$WORK/start.rec" --speed 1000
wait_in first "<<Health>>" "first"
start second
wait_in second "Un autre GRONAK garde la partie : non gardee" "second" 3
to_menu second
$T send-keys -t second Enter
wait_in second "Vies : 3" "second"
$T send-keys -t second Enter F2
wait_in second "Sauvegarde faite, perdue en quittant" "second's F2"
$T send-keys -t first Right Right
sleep 1
$T send-keys -t second Left o
sleep 1
$T send-keys -t first Escape
wait_in first "Retour au jeu" "first"
$T send-keys -t second Escape
wait_in second "Retour au jeu" "second"
quit second
[ "$(cat "$WORK/second.err")" = "gronak: $STATE/game.rec: another GRONAK keeps the game meanwhile; this one kept nothing" ] ||
  fail "second: stderr says: $(cat "$WORK/second.err")"
[ -e "$STATE/quicksave.rec" ] && fail "the second program wrote a quick save in the first's folder"
"$BIN" --replay "$STATE/game.rec" --headless > "$WORK/t.trace" 2>"$WORK/err" || fail "the kept game does not play back: $(cat "$WORK/err")"
[ "$(trace_end_rows "$WORK/t.trace")" = "$(rows_of first)" ] ||
  fail "the kept game plays back to
$(trace_end_rows "$WORK/t.trace")
not to the first program's screen
$(rows_of first)"
quit first

# 6. Nowhere to keep the game (neither HOME nor XDG_STATE_HOME): the first
#    bout says so, once, and standard error says why when the game ends.
new_server
rm -f "$WORK/none.status"
$T new-session -d -s none -x 80 -y 24 \
  "env -u HOME -u XDG_STATE_HOME LC_ALL=C.UTF-8 TERM=tmux-256color \"$BIN\" 2>\"$WORK/none.err\"; echo \$? > '$WORK/none.status'; sleep 600"
to_menu none
$T send-keys -t none Enter
wait_in none "Vies : 3" "nowhere to keep"
$T send-keys -t none Enter
wait_in none "Rien ne sera garde en quittant" "nowhere to keep" 2
$T send-keys -t none Escape
wait_in none "Retour au jeu" "nowhere to keep"
quit none
[ "$(cat "$WORK/none.err")" = "gronak: no folder to keep the game in (neither XDG_STATE_HOME nor HOME is set)" ] ||
  fail "nowhere to keep: stderr says: $(cat "$WORK/none.err")"
echo "PASS"
