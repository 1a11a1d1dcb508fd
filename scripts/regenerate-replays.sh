#!/usr/bin/env bash
# Plays every committed recording back headless and writes its trace beside
# it, as the expected trace, in the game's own French. Run it on purpose, after a change of behaviour
# that you mean; then read the diff before committing it.
set -eu
BUILD=${1:?usage: regenerate-replays.sh BUILD_DIR}
BIN="$BUILD/gronak"
[ -x "$BIN" ] || { echo "regenerate-replays: $BIN is not built" >&2; exit 1; }
DIR="$(cd "$(dirname "$0")/.." && pwd)/tests/replays"
shopt -s nullglob
recordings=("$DIR"/*.rec)
[ ${#recordings[@]} -gt 0 ] || { echo "regenerate-replays: no recordings in $DIR" >&2; exit 1; }
for rec in "${recordings[@]}"; do
  trace="${rec%.rec}.trace"
  if ! "$BIN" --replay "$rec" --headless --lang fr > "$trace.new"; then
    rm -f "$trace.new"
    echo "regenerate-replays: $(basename "$rec") no longer plays back to its end" >&2
    exit 1
  fi
  mv "$trace.new" "$trace"
  echo "$(basename "$trace"): $(grep -c '^key ' "$trace") keys"
done
