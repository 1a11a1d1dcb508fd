// Writes the recording of a whole game, from the intro to the exit screen,
// for the page's figures (make bench-web): a player who walks up to the
// opponent and head-butts whenever in reach, pressing a key on every tick, and
// [EXE] wherever the game waits; once the game is over (this player reaches
// level 16 to 18 before the last life is lost), Esc on the menu and a key on
// the exit screen end the program, as a playback of the recording then does.
//
//   gronak_whole_game FILE [SEED]
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "console/console.h"
#include "console/keymap.h"
#include "console/recording.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "shell/shell.h"

namespace {

namespace key = console::keycode;

// Shows nothing, waits for nothing.
class Nowhere : public console::Frontend {
 public:
  void present(const console::Display&) override {}
  console::Key read_key() override { return {key::exe, false}; }
  bool key_waiting() override { return false; }
  void sleep(console::Duration d) override { clock_ += d; }
  console::Duration now() override { return clock_; }
  std::int64_t calendar_seconds() override { return 1'040'000'000; }

 private:
  console::Duration clock_{0};
};

class Player : public console::Input {
 public:
  explicit Player(std::uint32_t first_seed) : seed_(first_seed) {}
  int best = 0;  // the highest level played

  bool key_waiting() override {
    polled_ = true;
    return true;
  }
  int read_raw() override {
    if (second_ >= 0) {
      const int code = second_;
      second_ = -1;
      return code;
    }
    const bool in_bout = polled_;
    polled_ = false;
    if (fight::level == 21 || fight::level == -1) over_ = true;
    if (fight::level > best && fight::level <= 20) best = fight::level;
    if (over_ && fight::level == 0) return quitting_++ == 0 ? key::esc : 'z';
    if (!in_bout) return key::exe;
    if (fight::ennemi.posx - fight::mon_perso.posx > 2) {
      second_ = key::right;
      return 0;
    }
    return key::ctrl;
  }
  std::uint32_t seed() override { return seed_++; }

 private:
  std::uint32_t seed_;
  bool polled_ = false, over_ = false;
  int second_ = -1;
  int quitting_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: gronak_whole_game FILE [SEED]\n";
    return 2;
  }
  Nowhere screen;
  Player player(argc == 3 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1);
  auto recorder = console::replay::Recorder::in_memory();
  recorder->record_from(player);
  console::Settings settings;
  settings.speed_percent = 0;
  fight::restore_program_start();
  console::install(screen, settings, recorder.get());
  shell::main();
  std::ofstream(argv[1]) << recorder->text();
  std::cout << "a whole game to level " << player.best << '\n';
  return 0;
}
