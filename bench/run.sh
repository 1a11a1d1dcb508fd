#!/usr/bin/env bash
# The performance figures: `make bench` runs this as
# `bash bench/run.sh build-bench build-bench-nowindow`. Needs the first build
# directory configured with -DGRONAK_BENCH=ON (Release), the second (the same
# sources without SDL2, for comparison) with gronak built, and python3;
# valgrind for the instruction count.
set -euo pipefail
build=${1:-build-bench}
bare=${2:-build-bench-nowindow}
seconds=${GRONAK_BENCH_SECONDS:-10}
runs=${GRONAK_BENCH_RUNS:-20}
here=$(cd "$(dirname "$0")" && pwd)

describe() {  # the build a figure was measured on
  local dir=$1
  local type window
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$dir/CMakeCache.txt")
  if [ -f "$dir/lib/gronak/window.so" ]; then window="window module lib/gronak/window.so"; else window="no window (no SDL2)"; fi
  echo "$dir: $type, $window, sources $(git -C "$here/.." describe --always --dirty 2>/dev/null || echo unknown)"
}
echo "== Builds"
describe "$build"
[ -x "$bare/gronak" ] && describe "$bare"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"

echo
echo "== Headless ticks per second, pacing off (whole games, no key; $build)"
"$build/bench/gronak_ticks_bench" --benchmark_min_time=1

echo
echo "== Paced bout on the terminal front end in a pseudo-terminal, no key, ${seconds} s ($build)"
echo "-- targets: cpu_percent < 1; ratio_to_least at most 1.2 with colours, 1.0 to 1.06 without"
for level in 1 20; do
  "$build/bench/gronak_paced_fight" "$level" "$seconds"
done
echo "-- the same without colours (NO_COLOR=1)"
for level in 1 20; do
  NO_COLOR=1 "$build/bench/gronak_paced_fight" "$level" "$seconds"
done

echo
echo "== The real binary in a pseudo-terminal: first frame, menu wait, level-1 bout, peak RSS ($build)"
echo "-- targets: menu_cpu_s < 0.01, bout_level1_cpu_percent < 1"
python3 "$here/measure_binary.py" "$build/gronak" "$seconds"

echo
echo "== A versus match against a game against the computer, the real binary in turn: menu wait, first bout with no key, peak RSS ($build)"
echo "-- targets: the versus match's figures as the game's: menu_cpu_s < 0.01, bout cpu_percent < 1"
for run in 1 2; do
  echo "against the computer: $(python3 "$here/measure_binary.py" "$build/gronak" "$seconds")"
  echo "versus:               $(python3 "$here/measure_binary.py" "$build/gronak" "$seconds" --versus)"
done

echo
echo "== What the window costs those who do not open it, and the headless playback of a whole game"
"$build/bench/gronak_whole_game" "$build/whole_game.rec" >/dev/null
if [ -x "$bare/gronak" ]; then
  python3 "$here/compare_builds.py" "$build/gronak" "$bare/gronak" "$here/../tests/replays/menus.rec" \
    "$build/whole_game.rec" "$runs"
else
  echo "(no build without SDL2 in $bare: skipped)"
fi

echo
echo "== The GIF of that whole game, gronak --replay --gif (targets: < 2 s; <= 1.25 x gifsicle -O3's size)"
python3 "$here/measure_gif.py" "$build/gronak" "$build/whole_game.rec" 10

echo
echo "== The LCD image of one display (what the window and the page draw; $build)"
"$build/bench/gronak_render_lcd_bench" --benchmark_min_time=1

if [ -x "$build/bench/gronak_window_probe" ]; then
  echo
  echo "== The window under Xvfb (X11): first frame, menu wait, level-1 bout, peak RSS, ${seconds} s each ($build)"
  echo "-- targets: first frame < 100 ms, menu CPU < 0.5 %, bout CPU < 2 %, peak RSS < 16 MiB"
  xvfb-run -a -s '-screen 0 1024x768x24' \
    python3 "$here/measure_window.py" "$build/gronak" "$build/bench/gronak_window_probe" "$seconds"
  echo "-- the same for a versus match"
  xvfb-run -a -s '-screen 0 1024x768x24' \
    python3 "$here/measure_window.py" "$build/gronak" "$build/bench/gronak_window_probe" "$seconds" --versus
fi

echo
echo "== A restored state: one F3 at the end of the whole game, peak memory over 1,000 rewinds (targets < 50 ms, < 1 MiB)"
"$build/bench/gronak_session_bench" "$build/whole_game.rec" 1000 "$build/whole_game_at_end.rec"
echo "== --continue of that game to its first frame, in a pseudo-terminal (target < 100 ms)"
python3 "$here/measure_continue.py" "$build/gronak" "$build/whole_game_at_end.rec" 10

echo
echo "== A network match: one rollback of 8 ticks or more at the end of a 3-bout match (target < 2 ms),"
echo "   bytes a second each way in a bout (target < 2 kB/s)"
"$build/bench/gronak_netplay_bench"
echo "== A key to the other side's screen through the relay at 80 ms each way (target: the delay plus < 1 tick, 30 ms)"
python3 "$here/measure_netplay.py" "$build/gronak" "$build/tests/gronak_relay"

echo
echo "== The libretro core: retro_run (target: 99th percentile < 1 ms), retro_unserialize at the end of three bouts"
echo "   (target < 5 ms), rewind held for 10 s (target: 60 frames a second)"
"$build/bench/gronak_libretro_bench" "$build/gronak_libretro.so" "$build/whole_game.rec" "$here/../tests/replays/special_moves.rec"
echo "== Spectators of a network match: 100, joining over a three-bout match (the host's upload must not grow)"
"$build/bench/gronak_watch_bench"
echo "== Rollbacks a minute of each side and their split over the relay, both players stepping 2 to 4 times a second"
echo "   (targets over 150 ± 50 ms 10 %: neither side above 60 %; after a 3 s hang of the guest, the same)"
python3 "$here/measure_netplay.py" "$build/gronak" "$build/tests/gronak_relay" --rollbacks 80 30 5 60
python3 "$here/measure_netplay.py" "$build/gronak" "$build/tests/gronak_relay" --rollbacks 150 50 10 60
python3 "$here/measure_netplay.py" "$build/gronak" "$build/tests/gronak_relay" --rollbacks 150 50 10 60 STALL
echo "== RetroArch's rewind held for 10 s on the core (target: 60 frames a second)"
bash "$here/measure_retroarch_rewind.sh" "$build/gronak"
