#!/usr/bin/env bash
# Runs every fuzz target of BUILD for SECONDS, all at once, and fails when one
# finds a fault.
#   bash tests/fuzz/run.sh BUILD SECONDS [TARGET...]
# Each target works on its own corpus, BUILD/corpus/<target> (kept between
# runs), seeded from tests/fuzz/seeds/<target>, the inputs of
# tests/fuzz-regressions/<target> and, for recordings, tests/replays/*.rec;
# the source tree is only read. A fault leaves its input in
# BUILD/artifacts/<target>/: fix the code, then copy the input by hand into
# tests/fuzz-regressions/<target>/ so that the test suite replays it.
set -euo pipefail

build=${1:?usage: run.sh BUILD SECONDS [TARGET...]}
seconds=${2:?usage: run.sh BUILD SECONDS [TARGET...]}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
bin_dir=$build/tests/fuzz

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for bin in "$bin_dir"/fuzz_*; do [ -x "$bin" ] && targets+=("${bin##*/fuzz_}"); done
fi
[ ${#targets[@]} -gt 0 ] || { echo "run.sh: no fuzz target in $bin_dir" >&2; exit 2; }

# Cut short (Ctrl-C, make stopped): stop the targets this script started.
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' INT TERM

# One target: its libFuzzer output, each line stamped with the seconds since
# the start, so that the coverage after the first minute can be read back.
run_one() {
  local name=$1 corpus=$build/corpus/$1 artifacts=$build/artifacts/$1 log=$build/logs/$1.log
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  if [ "$name" = recording ] || [ "$name" = kept_game ]; then
    cp -n "$source_dir"/tests/replays/*.rec "$corpus"/ 2>/dev/null || true
  fi
  local max_len
  max_len=$(sed -n 's/^max_len *= *//p' "$here/$name.options")
  local extra=()
  for d in "$here/seeds/$name" "$source_dir/tests/fuzz-regressions/$name"; do
    [ -d "$d" ] && extra+=("$d")
  done
  local start=$SECONDS
  # -timeout: one input may take 10 s at most (a hang); -rss_limit_mb: or
  # 2 GiB. Leaks count as faults too (libFuzzer's default under ASan).
  set +e
  "$bin_dir/fuzz_$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -dict="$here/$name.dict" -artifact_prefix="$artifacts/" \
    -print_final_stats=1 "$corpus" "${extra[@]}" 2>&1 |
    while IFS= read -r line; do printf '%4d %s\n' $((SECONDS - start)) "$line"; done >"$log"
  local status=${PIPESTATUS[0]}
  set -e
  echo "$status" >"$log.status"
}

for name in "${targets[@]}"; do
  [ -x "$bin_dir/fuzz_$name" ] || { echo "run.sh: no fuzz target $bin_dir/fuzz_$name" >&2; exit 2; }
  rm -f "$build/logs/$name.log.status"
  run_one "$name" &
  pids+=($!)
done
wait

# One line a target: speed, coverage after 60 s and at the end, corpus.
failed=0
for name in "${targets[@]}"; do
  log=$build/logs/$name.log
  status=$(cat "$log.status" 2>/dev/null || echo 1)
  last=$(grep ' cov: ' "$log" | tail -n 1 || true)
  at60=$(awk '$1 <= 60 && / cov: /' "$log" | tail -n 1 || true)
  cov() { sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$1"; }
  corpus=$(find "$build/corpus/$name" -type f | wc -l)
  speed=$(sed -n 's/.*stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  if [ "$seconds" -gt 60 ]; then coverage="cov $(cov "$at60") after 60 s, $(cov "$last") at the end"
  else coverage="cov $(cov "$last")"; fi
  printf 'fuzz %-10s %6s exec/s  %s  corpus %s files' "$name" "${speed:-?}" "$coverage" "$corpus"
  if [ "$status" != 0 ]; then
    failed=1
    printf '  FAULT (status %s)\n' "$status"
    grep -E 'fuzz target|ERROR: |SUMMARY: |Test unit written|^ *[0-9]+ (==[0-9]+==)?ALARM' "$log" | sed 's/^ *[0-9]* /    /' | head -n 12
  else
    printf '  no fault\n'
  fi
done
if [ "$failed" != 0 ]; then
  echo "fuzz: a target found a fault; logs in $build/logs/, inputs in $build/artifacts/" >&2
  exit 1
fi
