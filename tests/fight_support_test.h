// Helpers shared by the fight's tests: rolls of the generator chosen by
// picking a seed, an opponent that stands still, and bouts played from a
// script of keys.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless/headless.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "tests/support.h"

namespace fight_testing {

using namespace std::chrono_literals;
constexpr console::Duration strike_pause = 150ms;  // tempo_hit at 100 %

// The first seed whose draws of random(100) are `draws`; -1 takes any value.
inline std::uint32_t seed_giving(console::Headless& term, const std::vector<int>& draws) {
  return testing_support::seed_where(term, [&] {
    for (int want : draws)
      if (const int got = console::random(100); want >= 0 && got != want) return false;
    return true;
  });
}

class FightGame : public testing_support::Game {
 protected:
  void SetUp() override {
    Game::SetUp();
    // A script that runs out mid-bout ends the test soon, not after a
    // million ticks.
    term.polls_after_end_limit = 200;
  }

  // A fresh start for the next row of a table of cases.
  void restart() {
    SetUp();
    term.clear_frames();
    ran_out = false;
  }

  // The next draws of random(100), from now on.
  void next_draws(const std::vector<int>& draws) {
    const std::uint32_t seed = seed_giving(term, draws);
    reinstall(seed);
    console::randomize();
  }
  // The draws of the next bout, which seeds the generator after its level
  // screen.
  void bout_draws(const std::vector<int>& draws) { reinstall(seed_giving(term, draws)); }

  // An opponent in a state that no rule leaves and no step acts on: it keeps
  // its column and pose, though each of its turns still draws its roll.
  static void freeze_opponent() {
    fight::ennemi.action = fight::inactif;
    fight::ennemi.param = 0;
  }

  // Plays from fight() until it returns or the script runs out.
  void play() {
    try {
      fight::fight();
    } catch (const console::ScriptEnded&) {
      ran_out = true;
    }
  }
  bool ran_out = false;

  // The screens the player looked at while the game waited for a key.
  std::vector<std::vector<std::string>> key_wait_screens() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& f : term.frames())
      if (f.kind == console::Headless::Frame::KeyWait) out.push_back(testing_support::rows_of(f.display));
    return out;
  }
  // The screens shown during pauses of the given length.
  std::vector<std::vector<std::string>> pause_screens(console::Duration length) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& f : term.frames())
      if (f.kind == console::Headless::Frame::Pause && f.length == length)
        out.push_back(testing_support::rows_of(f.display));
    return out;
  }

 private:
  void reinstall(std::uint32_t seed) {
    console::Settings s;
    s.seed = seed;
    s.versus = fight::versus();
    console::install(term, s);
  }
};

// A versus match: player 2's keys drive `ennemi`, and the keys of the
// script are each player's own.
class VersusGame : public FightGame {
 protected:
  void SetUp() override {
    FightGame::SetUp();
    fight::set_versus(true);
    console::Settings s;
    s.seed = 12345;
    s.versus = true;
    console::install(term, s);
  }
};

// A row of the screen: the text, padded with blanks to 21 characters.
inline std::string padded(std::string text) {
  text.resize(21, ' ');
  return text;
}
inline const std::string blank_row(21, ' ');

}  // namespace fight_testing
