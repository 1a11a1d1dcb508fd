// How many ticks of the match loop the game runs per second with pacing off:
// whole games, no key pressed, on a front end that only counts.
#include <benchmark/benchmark.h>

#include "console/console.h"
#include "console/frontend.h"
#include "console/keymap.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"

namespace {

// Nobody at the keyboard, but [EXE] is there whenever the game blocks for a
// key (level screens and end-of-bout prompts), so the game plays on. Each
// tick of a bout polls the keyboard exactly once: polls count ticks.
struct Enough {};

class Counter : public console::Frontend {
 public:
  long long ticks = 0;
  long long presents = 0;
  long long stop_at = 0;
  void present(const console::Display&) override { ++presents; }
  console::Key read_key() override { return {console::keycode::exe, false}; }
  bool key_waiting() override {
    if (++ticks == stop_at) throw Enough{};
    return false;
  }
  void sleep(console::Duration d) override { clock_ += d; }
  console::Duration now() override { return clock_; }
  std::int64_t calendar_seconds() override { return 1'040'000'000; }

 private:
  console::Duration clock_{0};
};

// One iteration: a game from `level` until the player's three lives are gone,
// or 20000 ticks (10 minutes of play), whichever comes first: at level 1 the
// opponent never attacks a player who stands still, so that bout never ends.
constexpr long long ticks_per_iteration = 20000;

void games(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Counter counter;
  long long games_played = 0;
  for (auto _ : state) {
    fight::restore_program_start();
    console::Settings settings;
    settings.speed_percent = 0;
    settings.seed = 7 + static_cast<std::uint32_t>(games_played);
    console::install(counter, settings);
    fight::level = level;
    counter.stop_at = counter.ticks + ticks_per_iteration;
    try {
      fight::fight();
    } catch (const Enough&) {
    }
    ++games_played;
    benchmark::DoNotOptimize(fight::mon_perso.lives);
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(counter.ticks), benchmark::Counter::kIsRate);
  state.counters["ticks_per_game"] =
      benchmark::Counter(static_cast<double>(counter.ticks) / static_cast<double>(games_played));
  state.counters["presents_per_tick"] =
      benchmark::Counter(static_cast<double>(counter.presents) / static_cast<double>(counter.ticks));
}

}  // namespace

BENCHMARK(games)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
