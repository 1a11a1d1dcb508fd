#!/usr/bin/env bash
# The performance figures: `make bench` runs this as `bash bench/run.sh build-bench`.
# Needs the build directory configured with -DGRONAK_BENCH=ON (Release) and python3.
set -euo pipefail
build=${1:-build-bench}
seconds=${GRONAK_BENCH_SECONDS:-10}
here=$(cd "$(dirname "$0")" && pwd)

echo "== Headless ticks per second, pacing off (whole games, no key)"
"$build/bench/gronak_ticks_bench" --benchmark_min_time=1

echo
echo "== Paced bout on the terminal front end in a pseudo-terminal, no key, ${seconds} s"
for level in 1 20; do
  "$build/bench/gronak_paced_fight" "$level" "$seconds"
done
echo "-- the same without colours (NO_COLOR=1)"
for level in 1 20; do
  NO_COLOR=1 "$build/bench/gronak_paced_fight" "$level" "$seconds"
done

echo
echo "== The real binary in a pseudo-terminal: first frame, menu wait, level-1 bout, peak RSS"
python3 "$here/measure_binary.py" "$build/gronak" "$seconds"

echo
echo "== The LCD image of one display (what the window and the page draw)"
"$build/bench/gronak_render_lcd_bench" --benchmark_min_time=1

if [ -x "$build/bench/gronak_window_probe" ]; then
  echo
  echo "== The window under Xvfb (X11): first frame, menu wait, level-1 bout, peak RSS, ${seconds} s each"
  xvfb-run -a -s '-screen 0 1024x768x24' \
    python3 "$here/measure_window.py" "$build/gronak" "$build/bench/gronak_window_probe" "$seconds"
fi

echo
echo "== A restored state: one F3 at the end of a whole game, peak memory over 1,000 rewinds (targets < 50 ms, < 1 MiB)"
game=$(mktemp --suffix=.rec)
"$build/bench/gronak_session_bench" "$game" 1000
echo "== --continue of that game to its first frame, in a pseudo-terminal (target < 100 ms)"
python3 "$here/measure_continue.py" "$build/gronak" "$game" 10
rm -f "$game"
