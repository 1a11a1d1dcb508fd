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
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "shell/session.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace replay = console::replay;
using console::Key;

struct Done {};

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
    std::fprintf(stderr, "usage: %s GAME.rec [REWINDS [AT_END.rec]]\n", argv[0]);
    return 2;
  }
  const int rewinds = argc > 2 ? std::stoi(argv[2]) : 1000;

  std::string error;
  auto events = replay::load(argv[1], error);
  if (!events) {
    std::fprintf(stderr, "gronak_session_bench: %s\n", error.c_str());
    return 1;
  }
  console::MemoryStore store;
  shell::Session::Options options;
  options.settings.speed_percent = 0;
  options.store = &store;
  // At the menu after the game: its last two key presses quit the program.
  const std::size_t keys = replay::key_starts(*events).size() - 2;
  *events = replay::cut_at_key(*events, keys);
  if (argc > 3) std::ofstream(argv[3], std::ios::binary) << replay::text_of(*events);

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
  std::printf("game_events %zu game_keys %zu game_bytes %zu f3_at_end_ms_median %.2f f3_at_end_ms_max %.2f "
              "rewinds %zu peak_rss_growth_kib %ld\n",
              events->size(), keys, static_cast<std::size_t>(replay::text_of(*events).size()), first.empty() ? -1.0 : first[first.size() / 2],
              first.empty() ? -1.0 : first.back(), rewinder.times.size(), growth);
  return 0;
}
