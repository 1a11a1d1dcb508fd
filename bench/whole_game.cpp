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
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "shell/session.h"

namespace {

namespace key = console::keycode;

// The player, as a front end: shows nothing, waits for nothing, and has a
// key ready whenever the game looks. The session records what it reads, as
// it records any player's keys for --record and the kept game.
class Player : public console::Frontend {
 public:
  int best = 0;  // the highest level played

  void present(const console::Display&) override {}
  bool key_waiting() override {
    polled_ = true;
    return true;
  }
  console::Key read_key() override {
    // A key the game found waiting is a bout's; one it stopped for, a
    // screen's.
    const bool in_bout = polled_;
    polled_ = false;
    if (fight::level == 21 || fight::level == -1) over_ = true;
    if (fight::level > best && fight::level <= 20) best = fight::level;
    if (over_ && fight::level == 0) return {quitting_++ == 0 ? key::esc : 'z'};
    if (!in_bout) return {key::exe};
    if (fight::ennemi.posx - fight::mon_perso.posx > 2) return {key::right, true};
    return {key::ctrl};
  }
  // Its keys come only as the game looks for one: a pause takes none, where
  // it would drain a keyboard that never runs dry.
  bool keys_arrive_in_pauses() const override { return false; }
  void sleep(console::Duration d) override { clock_ += d; }
  console::Duration now() override { return clock_; }
  std::int64_t calendar_seconds() override { return 1'040'000'000; }

 private:
  console::Duration clock_{0};
  bool polled_ = false, over_ = false;
  int quitting_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: gronak_whole_game FILE [SEED]\n";
    return 2;
  }
  Player player;
  shell::Session::Options options;
  options.settings.speed_percent = 0;
  options.settings.seed = argc == 3 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
  shell::Session session(player, options);
  session.continue_from({});
  session.run();
  session.finish();
  std::ofstream(argv[1]) << session.text();
  std::cout << "a whole game to level " << player.best << '\n';
  return 0;
}
