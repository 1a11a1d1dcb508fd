#!/usr/bin/env bash
# gronak --gif on a full disk (a tmpfs of one page): said in one line,
# status 1, and the partial GIF removed. The tmpfs is mounted as root, or in
# a user namespace of its own where the machine allows one; where neither can
# be had, the script says so and is skipped (77), never passed. (In process,
# tests/gif_test.cpp fills the disk by the file size limit, which needs
# nothing.)
set -u
if [ -z "${GRONAK_IN_NAMESPACE:-}" ] && [ "$(id -u)" -ne 0 ] && unshare --user --map-root-user --mount true 2>/dev/null; then
  exec env GRONAK_IN_NAMESPACE=1 unshare --user --map-root-user --mount bash "$0" "$@"
fi
BIN=${1:?usage: gif_full_disk.sh path/to/gronak}
WORK=$(mktemp -d)
trap 'mountpoint -q "$WORK/full" 2>/dev/null && umount "$WORK/full"; rm -rf "$WORK"' EXIT
export XDG_STATE_HOME="$WORK/.state"
fail() { echo "FAIL: $*" >&2; exit 1; }
REPLAYS=$(cd "$(dirname "$0")/../replays" && pwd)

mkdir "$WORK/full"
if ! mount -t tmpfs -o size=4k gronak-full "$WORK/full" 2>"$WORK/mount.err"; then
  echo "SKIP: no tmpfs can be mounted here ($(head -n 1 "$WORK/mount.err"))"
  exit 77
fi
"$BIN" --replay "$REPLAYS/lost_game.rec" --gif "$WORK/full/game.gif" >"$WORK/out" 2>"$WORK/err" </dev/null
status=$?
[ $status -eq 1 ] || fail "a full disk: status $status, expected 1 ($(cat "$WORK/err"))"
[ "$(cat "$WORK/err")" = "gronak: cannot write '$WORK/full/game.gif': No space left on device" ] ||
  fail "a full disk said: $(cat "$WORK/err")"
[ -s "$WORK/out" ] && fail "a full disk: something on standard output"
[ -e "$WORK/full/game.gif" ] && fail "a full disk left a partial GIF"
echo "gif_full_disk: ok"
