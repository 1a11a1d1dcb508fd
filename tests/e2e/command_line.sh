#!/usr/bin/env bash
# The command line: --help and --version answer on standard output; a bad
# option is one line of error and the usage on standard error, status 2,
# before the terminal is touched.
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
  sed -n 2p "$WORK/err" | grep -q '^Usage: gronak' || fail "'$args': no usage after the error"
  grep -q $'\e' "$WORK/err" && fail "'$args' wrote escape codes"
done
echo "command line: ok"
