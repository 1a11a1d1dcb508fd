#!/usr/bin/env bash
# gronak --replay FILE --gif OUT.gif, as ImageMagick reads the GIF: the last
# frame of each committed recording's GIF is its --screenshot pixel for
# pixel; a whole game is written far faster than it plays; bad input is one
# line and the usual status, and leaves no GIF behind. (A full disk is
# gif_full_disk.sh's, which needs a tmpfs.)
set -u
BIN=${1:?usage: gif.sh path/to/gronak}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_STATE_HOME="$WORK/.state"
fail() { echo "FAIL: $*" >&2; exit 1; }
REPLAYS=$(cd "$(dirname "$0")/../replays" && pwd)
# ImageMagick's own tools: another convert may come first on PATH.
IM=$(dpkg -L imagemagick-6.q16 2>/dev/null | grep -m1 '/bin/convert-im6.q16$')
[ -x "$IM" ] || fail "no ImageMagick (imagemagick-6.q16)"
IM_DIR=$(dirname "$IM")

# 1. Each recording's GIF ends on its screenshot, at 2 x by default and at 3 x.
for rec in "$REPLAYS"/*.rec; do
  name=$(basename "$rec" .rec)
  for scale in 2 3; do
    if [ "$scale" = 2 ]; then scale_option=(); else scale_option=(--screenshot-scale "$scale"); fi
    "$BIN" --replay "$rec" --gif "$WORK/$name.gif" "${scale_option[@]}" --force >"$WORK/out" 2>"$WORK/err" </dev/null ||
      fail "$name: --gif status $? ($(cat "$WORK/err"))"
    [ -s "$WORK/out" ] && fail "$name: --gif wrote to standard output"
    "$BIN" --replay "$rec" --headless --screenshot "$WORK/$name.png" --screenshot-scale "$scale" --force \
      >/dev/null 2>&1 </dev/null || fail "$name: --screenshot status $?"
    frames=$("$IM_DIR/identify-im6.q16" "$WORK/$name.gif" | wc -l)
    [ "$frames" -gt 1 ] || fail "$name: $frames frame(s)"
    "$IM" "$WORK/$name.gif" -coalesce -delete 0--2 "$WORK/$name-last.png" || fail "$name: cannot take the last frame"
    size=$("$IM_DIR/identify-im6.q16" -format '%wx%h' "$WORK/$name-last.png")
    [ "$size" = "$((128 * scale))x$((64 * scale))" ] || fail "$name at $scale x: the GIF is $size"
    differ=$("$IM_DIR/compare-im6.q16" -metric AE "$WORK/$name-last.png" "$WORK/$name.png" null: 2>&1)
    [ "$differ" = 0 ] || fail "$name at $scale x: the last frame differs from --screenshot in $differ pixels"
  done
done

# With --headless, the trace as ever, and the same GIF.
"$BIN" --replay "$REPLAYS/won_bout.rec" --headless --gif "$WORK/both.gif" >"$WORK/both.trace" </dev/null ||
  fail "--headless --gif: status $?"
cmp -s "$WORK/both.trace" "$REPLAYS/won_bout.trace" || fail "--headless --gif printed another trace"
"$BIN" --replay "$REPLAYS/won_bout.rec" --gif "$WORK/alone.gif" </dev/null || fail "--gif: status $?"
cmp -s "$WORK/both.gif" "$WORK/alone.gif" || fail "--headless --gif wrote another GIF"

# 2. A whole game (lost_game.rec: 176 s at 1x) in far less than it plays.
start=$(date +%s%N)
"$BIN" --replay "$REPLAYS/lost_game.rec" --gif "$WORK/lost.gif" </dev/null || fail "lost_game: status $?"
ms=$((($(date +%s%N) - start) / 1000000))
[ "$ms" -lt 20000 ] || fail "the GIF of a 176 s game took $ms ms"
# A bout left alone for four hours of the game: its GIF takes about what
# its headless playback does (twice: it is played to be timed, then shot),
# where each tick's unchanged screen was drawn again, ten times as long.
printf 'gronak-replay 2\nversus\nkey 120\nkey 28\nkey 120\nseed 5\nidle 500000\nkey 1\n' >"$WORK/idle.rec"
start=$(date +%s%N)
"$BIN" --replay "$WORK/idle.rec" --headless >/dev/null </dev/null || fail "the idle bout: status $?"
headless_ms=$((($(date +%s%N) - start) / 1000000))
start=$(date +%s%N)
"$BIN" --replay "$WORK/idle.rec" --gif "$WORK/idle.gif" </dev/null || fail "the idle bout's GIF: status $?"
ms=$((($(date +%s%N) - start) / 1000000))
[ "$ms" -le $((6 * headless_ms + 200)) ] ||
  fail "the GIF of an idle bout took $ms ms, its headless playback $headless_ms ms"

# 3. Bad input: one line, the usual status, and no GIF left.
printf 'gronak-replay 1\nkey 300\n' >"$WORK/bad.rec"
printf 'gronak-replay 1\nidle 5\n' >"$WORK/sync.rec"   # the intro blocks for a key: no poll there
mkdir "$WORK/folder.gif"
echo "mine" >"$WORK/kept.gif"
keys=$(grep -c '^key ' "$REPLAYS/menus.rec")
cases=(
  "2|$WORK/bad.rec:2: '300' is out of range|--replay $WORK/bad.rec --gif $WORK/new.gif"
  "3|replay out of sync at line 2|--replay $WORK/sync.rec --gif $WORK/new.gif"
  "1|cannot write '$WORK/kept.gif': the file already exists (--force overwrites it)|--replay $REPLAYS/menus.rec --gif $WORK/kept.gif"
  "1|cannot write '$WORK/no/such/new.gif': No such file or directory|--replay $REPLAYS/menus.rec --gif $WORK/no/such/new.gif"
  "1|cannot write '$WORK/folder.gif': it is a folder (give a file's name)|--replay $REPLAYS/menus.rec --gif $WORK/folder.gif"
  "1|cannot write '$WORK/folder.gif': it is a folder|--replay $REPLAYS/menus.rec --gif $WORK/folder.gif --force"
  "1|cannot write '$WORK/folder.gif': it is a folder|--replay $REPLAYS/menus.rec --headless --gif $WORK/folder.gif"
  "1|cannot write '$WORK/folder.gif': it is a folder|--replay $REPLAYS/menus.rec --headless --screenshot $WORK/folder.gif --force"
  "2|--gif-to $((keys + 1)) is outside the recording: '$REPLAYS/menus.rec' has keys 1 to $keys|--replay $REPLAYS/menus.rec --gif $WORK/new.gif --gif-to $((keys + 1))"
  "2|--gif-from $((keys + 5)) is outside the recording|--replay $REPLAYS/menus.rec --gif $WORK/new.gif --gif-from $((keys + 5))"
  "2|--gif-from 9 comes after --gif-to 3|--replay $REPLAYS/menus.rec --gif $WORK/new.gif --gif-from 9 --gif-to 3"
)
for c in "${cases[@]}"; do
  IFS='|' read -r want says args <<<"$c"
  # shellcheck disable=SC2086
  "$BIN" $args >"$WORK/out" 2>"$WORK/err" </dev/null
  status=$?
  [ $status -eq "$want" ] || fail "'$args': status $status, expected $want ($(cat "$WORK/err"))"
  [ -s "$WORK/out" ] && fail "'$args' wrote to standard output"
  grep -qF -- "gronak: $says" "$WORK/err" || fail "'$args' said: $(cat "$WORK/err")"
  lines=$(grep -vc "^Try 'gronak --help'" "$WORK/err")
  [ "$lines" -eq 1 ] || fail "'$args': $lines lines of error"
  [ -e "$WORK/new.gif" ] && fail "'$args' left a GIF"
done
[ "$(cat "$WORK/kept.gif")" = mine ] || fail "an existing file was touched without --force"
"$BIN" --replay "$REPLAYS/menus.rec" --gif "$WORK/kept.gif" --force </dev/null || fail "--force: status $?"
[ "$(head -c 6 "$WORK/kept.gif")" = GIF89a ] || fail "--force did not overwrite the file with a GIF"

# 4. A signal mid-GIF (a kill, a hang-up, Ctrl-C): the partial GIF removed,
# and the program ends by that signal. A versus bout in which player 2
# steps back and forth 20,000 times, at 16 x, is long to write; a signal
# ignored from the start (as a shell leaves SIGINT for a command it runs in
# the background) is put back to its default first.
{
  printf 'gronak-replay 2\nversus\nkey 120\nkey 28\nkey 120\nseed 5\n'
  for _ in $(seq 10000); do printf 'idle 1\nkey2 0\nkey2 75\nidle 1\nkey2 0\nkey2 77\n'; done
} >"$WORK/long.rec"
for sig in TERM HUP INT; do
  rm -f "$WORK/long.gif"
  python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
    "$BIN" --replay "$WORK/long.rec" --gif "$WORK/long.gif" --screenshot-scale 16 </dev/null 2>"$WORK/err" &
  pid=$!
  for _ in $(seq 600); do [ -s "$WORK/long.gif" ] && break; sleep 0.1; done
  [ -s "$WORK/long.gif" ] || fail "SIG$sig: the GIF was never begun"
  kill -s "$sig" "$pid"
  wait "$pid" 2>/dev/null
  status=$?
  want=$((128 + $(kill -l "$sig")))
  [ $status -eq $want ] || fail "SIG$sig mid-GIF: status $status, expected $want ($(cat "$WORK/err"))"
  [ -e "$WORK/long.gif" ] && fail "SIG$sig mid-GIF left a partial GIF ($(stat -c %s "$WORK/long.gif") bytes)"
done
# 5. A FIFO as OUT with --force waits for its reader, as a shell's > does;
# SIGTERM still ends that wait (it was held off while the file opened).
mkfifo "$WORK/pipe.gif"
"$BIN" --replay "$REPLAYS/menus.rec" --gif "$WORK/pipe.gif" --force </dev/null 2>"$WORK/err" &
pid=$!
sleep 0.5
kill -s TERM "$pid"
for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  kill -s KILL "$pid"
  fail "SIGTERM did not end --gif waiting to open a FIFO"
fi
wait "$pid" 2>/dev/null
status=$?
[ $status -eq 143 ] || fail "SIGTERM while opening a FIFO: status $status, expected 143 ($(cat "$WORK/err"))"
[ -p "$WORK/pipe.gif" ] || fail "SIGTERM while opening a FIFO removed the FIFO"
# With a reader, the GIF goes through it.
cat "$WORK/pipe.gif" >"$WORK/piped.gif" &
reader=$!
"$BIN" --replay "$REPLAYS/menus.rec" --gif "$WORK/pipe.gif" --force </dev/null 2>"$WORK/err" ||
  fail "--gif into a FIFO with a reader: status $? ($(cat "$WORK/err"))"
wait "$reader"
[ "$(head -c 6 "$WORK/piped.gif")" = GIF89a ] || fail "the GIF read from the FIFO is no GIF"
[ -p "$WORK/pipe.gif" ] || fail "the FIFO was removed after the GIF"
echo "gif: ok"
