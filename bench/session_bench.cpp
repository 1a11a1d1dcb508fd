// What a restored state costs: a whole game as long as a won one, played by
// a scripted player (steps in, punches, high-kicks), recorded, then rewound
// from its end one key at a time. Prints the time of one F3 at the end of the game and the
// growth of the peak memory over 1,000 of them; writes the recording for
// the measure of --continue.
//
// usage: gronak_session_bench OUT.rec [REWINDS]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keymap.h"
#include "console/replay.h"
#include "console/state_store.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "shell/session.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace replay = console::replay;
using console::Key;

struct Done {};

// Plays to win: in a bout, a step right until the opponent is in reach,
// then the whirl's strikes; [EXE] everywhere else.
// The game ends at the menu after the champion's screen.
class Winner : public console::Frontend {
 public:
  void present(const console::Display&) override {}
  Key read_key() override {
    if (next_) {
      const Key k = *next_;
      next_.reset();
      return k;
    }
    highest = std::max(highest, fight::level);
    if (fight::level == 0 && highest > 0) throw Done{};  // the game is over, won or lost
    return {console::keycode::exe, false};
  }
  bool key_waiting() override {
    if (next_) return true;
    const int reach = fight::ennemi.posx - fight::mon_perso.posx;
    // Punch, punch, high kick: the whirl, the strongest of the moves.
    const int strike = fight::mon_perso.coup_spe == 12 ? console::keycode::caret : console::keycode::optn;
    next_ = reach > 2 ? Key{console::keycode::right, true} : Key{strike, false};
    return true;
  }
  void sleep(console::Duration d) override { clock_ += d; }
  console::Duration now() override { return clock_; }
  std::int64_t calendar_seconds() override { return 1'040'000'000; }
  int highest = 0;

 private:
  std::optional<Key> next_;
  console::Duration clock_{0};
};

// Rewinds at every key the game asks for, and times each F3 to the screen
// it brings back.
class Rewinder : public console::Frontend {
 public:
  explicit Rewinder(int rewinds) : left_(rewinds) {}
  void present(const console::Display&) override {
    if (pressed_) {
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - *pressed_).count());
      pressed_.reset();
      if (times.size() == 1) rss_after_first = peak_rss_kib();
    }
  }
  Key read_key() override {
    if (left_-- <= 0) throw Done{};
    pressed_ = Clock::now();
    return {0, false, console::Command::rewind};
  }
  bool key_waiting() override { return true; }
  void sleep(console::Duration) override {}
  console::Duration now() override { return {}; }
  std::int64_t calendar_seconds() override { return 1'040'000'000; }

  static long peak_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
  }
  std::vector<double> times;
  long rss_after_first = 0;

 private:
  int left_;
  std::optional<Clock::time_point> pressed_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.rec [REWINDS]\n", argv[0]);
    return 2;
  }
  const int rewinds = argc > 2 ? std::stoi(argv[2]) : 1000;

  console::MemoryStore store;
  shell::Session::Options options;
  options.settings.speed_percent = 0;
  options.store = &store;
  // The longest game of the first seeds: the scripted player reaches level
  // 18 at best (seed 7), thousands of events, as long as a won game.
  std::string text;
  int best = 0;
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    Winner winner;
    options.settings.seed = seed;
    shell::Session session(winner, options);
    session.continue_from({});
    try {
      session.run();
    } catch (const Done&) {
    }
    if (winner.highest > best) {
      best = winner.highest;
      text = session.text();
    }
  }
  std::ofstream(argv[1], std::ios::binary) << text;
  std::string error;
  auto events = replay::parse(text, argv[1], error);
  if (!events) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::size_t keys = replay::key_starts(*events).size();

  Rewinder rewinder(rewinds);
  {
    shell::Session session(rewinder, options);
    session.continue_from(*events);
    try {
      session.run();
    } catch (const Done&) {
    }
  }
  std::vector<double> first(rewinder.times.begin(), rewinder.times.begin() + std::min<std::size_t>(10, rewinder.times.size()));
  std::sort(first.begin(), first.end());
  const long growth = Rewinder::peak_rss_kib() - rewinder.rss_after_first;
  std::printf("game_levels %d game_events %zu game_keys %zu game_bytes %zu f3_at_end_ms_median %.2f f3_at_end_ms_max %.2f "
              "rewinds %zu peak_rss_growth_kib %ld\n",
              best, events->size(), keys, text.size(), first.empty() ? -1.0 : first[first.size() / 2],
              first.empty() ? -1.0 : first.back(), rewinder.times.size(), growth);
  return 0;
}
