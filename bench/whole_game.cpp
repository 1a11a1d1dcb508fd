// Writes the recording of a whole game, from the intro to GAME OVER or the
// champion's screen, for the playback figures of `make bench`: a player who
// follows the opponent and, once close, strikes head-butt, punch, kick (the
// ejection) over and over, and takes every prompt with [EXE]. It wins
// sixteen levels and loses its three lives at the seventeenth.
//
// usage: gronak_whole_game OUT.rec
#include <cstdio>
#include <deque>
#include <string>

#include "console/console.h"
#include "console/frontend.h"
#include "console/input.h"
#include "console/keymap.h"
#include "console/recording.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "shell/shell.h"

namespace {

struct Over {};

constexpr int last_level = 20;
// A key on every tick: slower players lose earlier.
constexpr int ticks_per_key = 1;
constexpr int combo[] = {console::keycode::ctrl, console::keycode::optn, console::keycode::vars};

class Player : public console::Frontend {
 public:
  void present(const console::Display&) override {}
  console::Key read_key() override {
    if (!keys_.empty()) {
      const console::Key k = keys_.front();
      keys_.pop_front();
      return k;
    }
    // The first screen after the game is won (level 21) or lost (-1).
    if (fight::level > last_level || fight::level < 0) throw Over{};
    return {console::keycode::exe, false};
  }
  bool key_waiting() override {
    if (!keys_.empty()) return true;
    if (++ticks_ % ticks_per_key != 0) return false;
    if (fight::ennemi.posx - fight::mon_perso.posx > 2)
      keys_.push_back({console::keycode::right, true});
    else
      keys_.push_back({combo[strikes_++ % 3], false});
    return true;
  }
  void sleep(console::Duration d) override { clock_ += d; }
  console::Duration now() override { return clock_; }
  std::int64_t calendar_seconds() override { return 1'040'000'000; }

 private:
  std::deque<console::Key> keys_;
  long long ticks_ = 0;
  long long strikes_ = 0;
  console::Duration clock_{0};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: gronak_whole_game OUT.rec\n", stderr);
    return 2;
  }
  std::string error;
  auto recorder = console::replay::Recorder::create(argv[1], true, error);
  if (!recorder) {
    std::fprintf(stderr, "gronak_whole_game: %s\n", error.c_str());
    return 1;
  }
  Player player;
  console::LiveInput live(player, 7);
  recorder->record_from(live);
  console::Settings settings;
  settings.speed_percent = 0;
  console::install(player, settings, recorder.get());
  try {
    shell::main();
  } catch (const Over&) {
  }
  recorder->finish();
  if (!recorder->write_error().empty()) {
    std::fprintf(stderr, "gronak_whole_game: %s\n", recorder->write_error().c_str());
    return 1;
  }
  std::printf("%s\n", fight::level > last_level ? "won the game" : "game over");
  return 0;
}
