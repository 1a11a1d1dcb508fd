#!/usr/bin/env bash
# The command line: --help and --version answer on standard output; a bad
# option is one line of error and a pointer to --help on standard error,
# status 2, before the terminal is touched; a recording that never ends is
# refused at the size limit, in bounded memory.
set -u
BIN=${1:?usage: command_line.sh path/to/gronak}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$BIN" --help >"$WORK/out" 2>"$WORK/err" </dev/null
[ $? -eq 0 ] || fail "--help: status is not 0"
grep -q '^Usage: gronak' "$WORK/out" || fail "--help: no usage line"
for word in --speed --seed --record --replay --headless 'c:CTRL' 'Enter:EXE' 'Esc:ESC' 'p:F6'; do
  grep -qF -- "$word" "$WORK/out" || fail "--help does not mention $word"
done
[ -s "$WORK/err" ] && fail "--help wrote to standard error"

"$BIN" --version >"$WORK/out" 2>"$WORK/err" </dev/null
[ $? -eq 0 ] || fail "--version: status is not 0"
grep -qxE '[0-9]+\.[0-9]+\.[0-9]+' "$WORK/out" || fail "--version printed '$(cat "$WORK/out")'"

for args in "--turbo" "--speed fast" "--speed" "--seed -1"; do
  # shellcheck disable=SC2086
  "$BIN" $args >"$WORK/out" 2>"$WORK/err" </dev/null
  status=$?
  [ $status -eq 2 ] || fail "'$args': status $status, expected 2"
  [ -s "$WORK/out" ] && fail "'$args' wrote to standard output"
  head -n 1 "$WORK/err" | grep -q '^gronak: ' || fail "'$args': first line is '$(head -n 1 "$WORK/err")'"
  [ "$(sed -n 2p "$WORK/err")" = "Try 'gronak --help' for more information." ] ||
    fail "'$args': second line is '$(sed -n 2p "$WORK/err")'"
  [ "$(wc -l < "$WORK/err")" -eq 2 ] || fail "'$args': $(wc -l < "$WORK/err") lines on standard error, expected 2"
  grep -q $'\e' "$WORK/err" && fail "'$args' wrote escape codes"
done
# An endless stream as a recording: read to the limit, then refused. A quarter
# of a gigabyte of address space is far more than the game needs, and far less
# than an unbounded read would take.
# Under the sanitizers, which reserve terabytes of address space that no such
# limit allows, their allocator's own limits stand in for it: no allocation
# over 16 MiB, no more than 256 MiB resident.
if [ -n "${GRONAK_SANITIZED:-}" ]; then
  (export ASAN_OPTIONS="${ASAN_OPTIONS:-}:max_allocation_size_mb=16:hard_rss_limit_mb=256"
   exec timeout 20 "$BIN" --replay /dev/zero --headless) >"$WORK/out" 2>"$WORK/err" </dev/null
else
  (ulimit -v 262144; exec timeout 20 "$BIN" --replay /dev/zero --headless) >"$WORK/out" 2>"$WORK/err" </dev/null
fi
status=$?
[ $status -eq 2 ] || fail "--replay /dev/zero: status $status, expected 2 ($(head -c 300 "$WORK/err"))"
[ "$(cat "$WORK/err")" = "gronak: /dev/zero: larger than 1 MiB, the limit of a recording" ] ||
  fail "--replay /dev/zero said '$(head -c 300 "$WORK/err")'"
echo "command line: ok"
