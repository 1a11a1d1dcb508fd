#!/usr/bin/env bash
# A recording on a full disk stops at its last whole line, plays back, and
# the game says why when it ends. The disk is a tmpfs of one page: mounted as
# root, or in a user namespace of its own where the machine allows one;
# where neither can be had, the script says so and is skipped (77), never
# passed. (In process, tests/line_file_test.cpp cuts a file short by the
# file size limit, which needs nothing.)
if [ -z "${GRONAK_IN_NAMESPACE:-}" ] && [ "$(id -u)" -ne 0 ] && unshare --user --map-root-user --mount true 2>/dev/null; then
  exec env GRONAK_IN_NAMESPACE=1 unshare --user --map-root-user --mount bash "$0" "$@"
fi
source "$(dirname "$0")/lib/tmux.bash"
# In the namespace tmux is root, whose socket folder outside belongs to the
# real root: one of its own.
if [ -n "${GRONAK_IN_NAMESPACE:-}" ]; then
  export TMUX_TMPDIR="$WORK/tmux"
  mkdir -p "$TMUX_TMPDIR"
fi

full="$WORK/full"
mkdir -p "$full"
if ! mount -t tmpfs -o size=4k gronak-full "$full" 2>"$WORK/mount.err"; then
  echo "SKIP: no tmpfs can be mounted here ($(head -n 1 "$WORK/mount.err"))"
  exit 77
fi
trap 'umount "$full" 2>/dev/null; [ -n "$T" ] && $T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

new_server
$T new-session -d -x 80 -y 24 \
  "env LC_ALL=C.UTF-8 TERM=tmux-256color \"$BIN\" --record '$full/full.rec' --seed 7 --speed 10 2>'$WORK/full.err'; echo \$? > '$WORK/status'; sleep 600"
past_intro
# Each arrow in the menu is two lines (key 0, key 80, 14 bytes): 45 batches
# of 10 write half as much again as the 4 kB there is. Ten at a time stay
# under the 15 keys that may wait.
for _ in $(seq 45); do
  $T send-keys Down Down Down Down Down Up Up Up Up Up
  sleep 0.1
done
quit_from_menu
wait_file "$WORK/status"
[ "$(cat "$WORK/status")" = 1 ] || fail "status $(cat "$WORK/status"), expected 1"
[ "$(cat "$WORK/full.err")" = "gronak: cannot record to '$full/full.rec': No space left on device" ] ||
  fail "the game said '$(cat "$WORK/full.err")'"
size=$(stat -c %s "$full/full.rec")
[ "$size" -gt 3500 ] || fail "only $size bytes were written"
[ "$(tail -c 1 "$full/full.rec" | od -An -c | tr -d ' ')" = '\n' ] || fail "the file ends in part of a line"
grep -vqE '^(gronak-replay 1|seed [0-9]+|idle [0-9]+|key [0-9]+)$' "$full/full.rec" &&
  fail "a line is not whole: $(grep -vE '^(gronak-replay 1|seed|idle|key) ' "$full/full.rec" | head -1)"
"$BIN" --replay "$full/full.rec" --headless >/dev/null 2>"$WORK/err" ||
  fail "the recording does not play back: $(cat "$WORK/err")"
echo "ok: record_full_disk"
