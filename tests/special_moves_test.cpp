// The four special moves as the players see them: the arena at every pause
// of the animation, where the victim lands, and what the move costs it, in
// one table for every striker. Player 1's moves throw the opponent towards
// column 21; the computer's and player 2's in a versus match, the same moves
// of the fighter on the right, throw player 1 towards column 1.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "tests/support.h"

namespace {

using namespace std::chrono_literals;
using console::Duration;
using fight::ennemi;
using fight::mon_perso;
using fight::type_position;

// tempo_hit and tempo_KO loop turns at full speed.
constexpr Duration beat = 150ms;
constexpr Duration knock_out_beat = 983025us;

// Rows 3 to 6 of the screen, drawn by hand.
struct Arena {
  std::array<std::string, 4> rows{std::string(21, ' '), std::string(21, ' '),
                                  std::string(21, ' '), std::string(21, ' ')};

  Arena& at(int x, int y, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) rows.at(y - 3).at(x - 1 + i) = text[i];
    return *this;
  }
  Arena& upright(int x) { return at(x, 4, "*").at(x, 5, "*").at(x, 6, "*"); }
  std::string text() const { return rows[0] + "\n" + rows[1] + "\n" + rows[2] + "\n" + rows[3]; }
};

Arena player_butting(int x) { return Arena{}.at(x, 4, ",O").at(x, 5, ")").at(x, 6, "M"); }
Arena player_high_kicking(int x) { return Arena{}.at(x, 4, "O").at(x, 5, ")/").at(x, 6, "I"); }
Arena player_kicking(int x) { return Arena{}.at(x, 4, "O").at(x, 5, ")_").at(x, 6, "I"); }
Arena player_standing(int x) { return Arena{}.at(x, 4, "O").at(x, 5, ")").at(x, 6, "M"); }
Arena opponent_butting(int x) { return Arena{}.at(x - 1, 4, "0,").at(x, 5, "[").at(x, 6, "M"); }
Arena opponent_high_kicking(int x) {
  return Arena{}.at(x, 4, "0").at(x - 1, 5, "\\[").at(x, 6, "I");
}
Arena opponent_kicking(int x) { return Arena{}.at(x, 4, "0").at(x - 1, 5, "_[").at(x, 6, "I"); }
Arena opponent_standing(int x) { return Arena{}.at(x, 4, "0").at(x, 5, "[").at(x, 6, "M"); }

struct Beat {
  Arena arena;
  Duration length;
};

// Beats of `beat` each, the last one the knock-out's long pause.
std::vector<Beat> beats_of(std::vector<Arena> arenas) {
  std::vector<Beat> out;
  for (const Arena& a : arenas) out.push_back({a, beat});
  out.back().length = knock_out_beat;
  return out;
}

// Who plays the move: player 1 against either opponent, the computer's
// fighter, or player 2's in a versus match.
enum class Striker { player_1, computer, player_2 };
const char* name_of(Striker s) {
  return s == Striker::player_1 ? "player 1" : s == Striker::computer ? "the computer" : "player 2";
}
const std::vector<Striker> player_1 = {Striker::player_1};
const std::vector<Striker> right_side = {Striker::computer, Striker::player_2};

// A roll of a player's strike, 1 to 100, against the hit chance.
bool player_roll_lands() { return console::random(100) + 1 < fight::coeff_touche; }

std::string arena_of(const console::Display& d) {
  std::string out;
  for (int y = 3; y <= 6; ++y) {
    // Appended piece by piece: g++ 12 warns falsely about prepending to a temporary.
    if (y > 3) out += '\n';
    out += d.text.row(y);
  }
  return out;
}

class SpecialMove : public testing_support::Game {
 protected:
  // The striker at `from` in `pose` after the strike that completed
  // combination `state` has landed, the victim at `victim`.
  fight::personnage& completes(Striker by, int state, type_position pose, int from, int victim) {
    restart();
    fight::set_versus(by == Striker::player_2);
    fight::personnage& striker = by == Striker::player_1 ? mon_perso : ennemi;
    fight::personnage& struck = by == Striker::player_1 ? ennemi : mon_perso;
    striker.posx = from;
    striker.position = pose;
    striker.coup_spe = state;
    struck.posx = victim;
    if (by == Striker::player_1) {
      struck.action = fight::attaque;
      struck.param = 2;
      struck.position = fight::poing;
    } else {
      struck.action = fight::fuite;
      struck.position = fight::hit;
    }
    return striker;
  }

  void restart() {
    SetUp();
    term.clear_frames();
    // A player's redraw in every frame rolls its strike again: a hit chance
    // of 1 keeps it from landing.
    fight::coeff_touche = 1;
  }

  void expect_beats(const std::vector<Beat>& expected, const std::string& what) {
    std::vector<console::Headless::Frame> pauses;
    for (const auto& f : term.frames())
      if (f.kind == console::Headless::Frame::Pause) pauses.push_back(f);
    ASSERT_EQ(pauses.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(arena_of(pauses[i].display), expected[i].arena.text()) << what << ", pause " << i + 1;
      EXPECT_EQ(pauses[i].length, expected[i].length) << what << ", pause " << i + 1;
    }
  }

  void expect_thrown_to(const fight::personnage& victim, int column, int health, const std::string& what) {
    EXPECT_EQ(victim.posx, column) << what;
    EXPECT_EQ(victim.health, health) << what;
    EXPECT_EQ(victim.action, fight::inactif) << what;
    EXPECT_EQ(victim.param, 1) << what;
    EXPECT_EQ(victim.position, fight::debout) << what;
    // Its health shown on its own side, the rest of the row untouched.
    const std::string shown = std::to_string(health);
    EXPECT_EQ(row(2), &victim == &ennemi ? std::string(17, ' ') + shown + std::string(4 - shown.size(), ' ')
                                         : " " + shown + std::string(20 - shown.size(), ' '))
        << what;
  }
};

struct MoveCase {
  const char* what;
  std::vector<Striker> by;
  int state;
  type_position pose;
  int striker, victim;
  std::vector<Beat> beats;
  int lands_at;
  int health;
};

// Player 1 strikes with the power 1 it always has, the fighter on the right
// with the 2 it is built with, so that each move's cost is seen to be a
// multiple of the striker's power.
const std::vector<MoveCase>& moves() {
  static const std::vector<MoveCase> cases = {
      {"the knock-out reels the opponent back a column and lays it flat", player_1, 7, fight::tete, 8, 10,
       {{player_butting(8).upright(11), beat}, {player_butting(8).at(11, 6, "***"), knock_out_beat}}, 11, 98},
      {"the knock-out reels player 1 back a column and lays it flat", right_side, 7, fight::tete, 10, 8,
       {{opponent_butting(10).upright(7), beat}, {opponent_butting(10).at(5, 6, "***"), knock_out_beat}}, 7, 96},

      {"the ejection slides the opponent upright off the right edge", player_1, 10, fight::pied, 15, 17,
       beats_of({player_kicking(15).upright(17), player_kicking(15).upright(18), player_kicking(15).upright(19),
                 player_kicking(15).upright(20), player_kicking(15).upright(21), player_kicking(15)}),
       21, 97},
      {"the ejection slides player 1 upright off the left edge", right_side, 10, fight::pied, 6, 4,
       beats_of({opponent_kicking(6).upright(4), opponent_kicking(6).upright(3), opponent_kicking(6).upright(2),
                 opponent_kicking(6).upright(1), opponent_kicking(6)}),
       1, 94},

      {"the air throw lifts the opponent and flies it flat along an arc", player_1, 4, fight::pied_tete, 8, 10,
       beats_of({player_high_kicking(8).at(11, 3, "*").at(11, 4, "*").at(11, 5, "*"),
                 player_high_kicking(8).at(11, 4, "***"), player_high_kicking(8).at(12, 3, "***"),
                 player_high_kicking(8).at(13, 3, "***"), player_high_kicking(8).at(14, 4, "***"),
                 player_high_kicking(8).at(15, 5, "***"), player_high_kicking(8).at(16, 6, "***")}),
       16, 96},
      {"the air throw flies player 1 flat to the left", right_side, 4, fight::pied_tete, 12, 10,
       beats_of({opponent_high_kicking(12).at(9, 3, "*").at(9, 4, "*").at(9, 5, "*"),
                 opponent_high_kicking(12).at(7, 4, "***"), opponent_high_kicking(12).at(6, 3, "***"),
                 opponent_high_kicking(12).at(5, 3, "***"), opponent_high_kicking(12).at(4, 4, "***"),
                 opponent_high_kicking(12).at(3, 5, "***"), opponent_high_kicking(12).at(2, 6, "***")}),
       4, 92},
      {"near the right edge the striker shows alone once the arc leaves the screen", player_1, 4, fight::pied_tete,
       15, 17,
       beats_of({player_high_kicking(15).at(18, 3, "*").at(18, 4, "*").at(18, 5, "*"),
                 player_high_kicking(15).at(18, 4, "***"), player_high_kicking(15).at(19, 3, "***"),
                 player_high_kicking(15), player_high_kicking(15), player_high_kicking(15),
                 player_high_kicking(15)}),
       21, 96},
      {"near the left edge the air throw lands player 1 at column 1", right_side, 4, fight::pied_tete, 8, 6,
       beats_of({opponent_high_kicking(8).at(5, 3, "*").at(5, 4, "*").at(5, 5, "*"),
                 opponent_high_kicking(8).at(3, 4, "***"), opponent_high_kicking(8).at(2, 3, "***"),
                 opponent_high_kicking(8).at(1, 3, "***"), opponent_high_kicking(8), opponent_high_kicking(8),
                 opponent_high_kicking(8)}),
       1, 92},

      {"the whirl spins the opponent to the right edge", player_1, 13, fight::pied_tete, 13, 15,
       beats_of({player_high_kicking(13).upright(15), player_high_kicking(13).at(17, 4, "*").at(16, 5, "*").at(15, 6, "*"),
                 player_high_kicking(13).at(17, 5, "***"),
                 player_high_kicking(13).at(17, 4, "*").at(18, 5, "*").at(19, 6, "*"),
                 player_high_kicking(13).upright(19), player_high_kicking(13).at(21, 4, "*").at(20, 5, "*").at(19, 6, "*"),
                 player_high_kicking(13).upright(21)}),
       21, 95},
      {"the whirl spins player 1 to the left edge", right_side, 13, fight::pied_tete, 8, 6,
       beats_of({opponent_high_kicking(8).upright(6), opponent_high_kicking(8).at(4, 4, "*").at(5, 5, "*").at(6, 6, "*"),
                 opponent_high_kicking(8).at(4, 5, "***"),
                 opponent_high_kicking(8).at(4, 4, "*").at(3, 5, "*").at(2, 6, "*"),
                 opponent_high_kicking(8).upright(2), opponent_high_kicking(8).upright(1)}),
       1, 90},
      // The flat body printed from column 20 runs past column 21, so its
      // third star lands at the start of row 6.
      {"a whirl flat at column 20 wraps its last star onto the next row", player_1, 13, fight::pied_tete, 16, 18,
       beats_of({Arena{{"                     ", "               O *   ", "               )/*   ",
                        "               I *   "}},
                 Arena{{"                     ", "               O   * ", "               )/ *  ",
                        "               I *   "}},
                 Arena{{"                     ", "               O     ", "               )/  **",
                        "*              I     "}},
                 Arena{{"                     ", "               O    *", "               )/   *",
                        "               I    *"}}}),
       21, 95},

      // At the left edge the knock-out's margin hides both frames; the whirl
      // and the ejection from column 2 have one column left to cross.
      {"at column 2 the knock-out shows nothing", right_side, 7, fight::tete, 4, 2,
       {{opponent_butting(4), beat}, {opponent_butting(4), knock_out_beat}}, 1, 96},
      {"at column 2 the whirl turns once", right_side, 13, fight::pied_tete, 4, 2,
       beats_of({opponent_high_kicking(4).upright(2), opponent_high_kicking(4).upright(1)}), 1, 90},
      {"at column 2 the ejection slides one column", right_side, 10, fight::pied, 4, 2,
       beats_of({opponent_kicking(4).upright(2), opponent_kicking(4).upright(1), opponent_kicking(4)}), 1, 94},
  };
  return cases;
}

TEST_F(SpecialMove, EachMoveOfEachStrikerShowsItsFramesThrowsTheVictimAndCostsItsMultiple) {
  for (const MoveCase& c : moves()) {
    for (const Striker by : c.by) {
      const std::string what = std::string(c.what) + ", by " + name_of(by);
      fight::personnage& striker = completes(by, c.state, c.pose, c.striker, c.victim);
      striker.faire_coup_spe();
      expect_beats(c.beats, what);
      expect_thrown_to(by == Striker::player_1 ? ennemi : mon_perso, c.lands_at, c.health, what);
      EXPECT_EQ(striker.coup_spe, 1) << what;
      EXPECT_EQ(striker.posx, c.striker) << what << ": the striker stays where it was";
    }
  }
}

// Only the air throw's first frame is guarded as a whole: with player 1 at
// column 1 its test fails, and the screen stays as it was through that
// frame's pause, with no clear and no redraw; the later frames clear and
// redraw the striker alone. (Only the computer's fighter is ever asked to
// play it three columns away: a player completes a combination in reach.)
TEST_F(SpecialMove, AnAirThrowFromColumnOneKeepsTheScreenThroughItsFirstFrame) {
  completes(Striker::computer, 4, fight::pied_tete, 4, 1);
  mon_perso.position = fight::debout;
  const Arena before = Arena(opponent_high_kicking(4)).at(1, 4, "O").at(1, 5, ")").at(1, 6, "M");
  for (int y = 3; y <= 6; ++y) console::locate(1, y, before.rows[static_cast<std::size_t>(y - 3)].c_str());
  ennemi.faire_coup_spe();

  const Arena striker = opponent_high_kicking(4);
  expect_beats(beats_of({before, striker, striker, striker, striker, striker, striker}), "the computer");
  expect_thrown_to(mon_perso, 1, 92, "the computer");
}

TEST_F(SpecialMove, AMoveBelowZeroHealthShowsZeroAndKeepsTheDebt) {
  for (const Striker by : {Striker::player_1, Striker::computer, Striker::player_2}) {
    const std::string what = name_of(by);
    fight::personnage& striker = completes(by, 13, fight::pied_tete, by == Striker::player_1 ? 16 : 6,
                                           by == Striker::player_1 ? 18 : 4);
    fight::personnage& victim = by == Striker::player_1 ? ennemi : mon_perso;
    striker.puissance = 2;
    fight::setscreen();
    victim.health = 7;
    striker.faire_coup_spe();
    EXPECT_EQ(victim.health, -3) << what;
    EXPECT_EQ(row(2), by == Striker::player_1 ? " 100 <<Health>>  0   " : " 0   <<Health>>  100 ") << what;
  }
}

// States that complete nothing play nothing: only the victim's health is
// written again.
TEST_F(SpecialMove, AStateThatCompletesNothingOnlyRewritesTheVictimsHealth) {
  for (const Striker by : {Striker::player_1, Striker::computer, Striker::player_2}) {
    for (int state : {1, 2, 3, 6, 11, 12, 5}) {
      const std::string what = std::string(name_of(by)) + ", state " + std::to_string(state);
      fight::personnage& striker = completes(by, state, fight::tete, by == Striker::player_1 ? 8 : 10,
                                             by == Striker::player_1 ? 10 : 8);
      fight::personnage& victim = by == Striker::player_1 ? ennemi : mon_perso;
      const fight::personnage before = victim;
      victim.health = 40 + state;
      striker.faire_coup_spe();

      EXPECT_TRUE(term.frames().empty()) << what;
      EXPECT_EQ(striker.coup_spe, state) << what;
      EXPECT_EQ(victim.posx, before.posx) << what;
      EXPECT_EQ(victim.action, before.action) << what;
      EXPECT_EQ(victim.position, before.position) << what;
      EXPECT_EQ(row(2).substr(by == Striker::player_1 ? 17 : 1, 2), std::to_string(40 + state)) << what;
    }
  }
}

TEST_F(SpecialMove, AFighterOfNeitherSideDoesNothingAtAll) {
  completes(Striker::player_1, 7, fight::tete, 8, 10);
  ennemi.health = 55;
  mon_perso.type = static_cast<fight::type_perso>(2);
  mon_perso.faire_coup_spe();

  EXPECT_TRUE(term.frames().empty());
  EXPECT_EQ(mon_perso.coup_spe, 7);
  EXPECT_EQ(ennemi.posx, 10);
  EXPECT_EQ(row(2), std::string(21, ' '));
}

// A player's fighter still holds the strike that completed the combination,
// so each frame's redraw rolls it again; once it lands, the victim takes it
// standing where it was, and the striker stands from then on. Player 2's are
// player 1's strikes: the same happens in player 2's moves, and never in
// the computer's.
struct RedrawCase {
  const char* what;
  Striker by;
  int state;
  type_position pose;
  int striker, victim;
  int misses;  // redraws that miss before one lands
  std::vector<Beat> beats;
  int lands_at;
  int health;
};

TEST_F(SpecialMove, APlayersRedrawThatLandsAgainHitsTheVictimInsideTheAnimation) {
  const RedrawCase cases[] = {
      {"the knock-out", Striker::player_1, 7, fight::tete, 8, 10, 1,
       beats_of({player_butting(8).upright(11), player_butting(8).upright(10),
                 player_butting(8).at(10, 4, "0").at(10, 5, "[").at(10, 6, "M").at(11, 6, "***")}),
       11, 97},
      {"the knock-out", Striker::player_2, 7, fight::tete, 10, 8, 1,
       beats_of({opponent_butting(10).upright(7), opponent_butting(10).upright(8),
                 opponent_butting(10).at(8, 4, "O").at(8, 5, ")").at(8, 6, "M").at(5, 6, "***")}),
       7, 94},
      // The whirl clears and redraws twice before its last frame: a strike
      // landing again in the first of the two leaves no standing victim behind.
      {"the whirl's last frame", Striker::player_1, 13, fight::pied_tete, 16, 18, 3,
       beats_of({player_high_kicking(16).upright(18), player_high_kicking(16).at(20, 4, "*").at(19, 5, "*").at(18, 6, "*"),
                 player_high_kicking(16).at(20, 5, "**").at(1, 6, "*"), player_high_kicking(16).upright(18),
                 player_standing(16).upright(21)}),
       21, 94},
      {"the whirl's last frame", Striker::player_2, 13, fight::pied_tete, 6, 4, 3,
       beats_of({opponent_high_kicking(6).upright(4), opponent_high_kicking(6).at(2, 4, "*").at(3, 5, "*").at(4, 6, "*"),
                 opponent_high_kicking(6).at(2, 5, "***"), opponent_high_kicking(6).upright(4),
                 opponent_standing(6).upright(1)}),
       1, 88},
  };
  for (const RedrawCase& c : cases) {
    const std::string what = std::string(c.what) + ", by " + name_of(c.by);
    fight::personnage& striker = completes(c.by, c.state, c.pose, c.striker, c.victim);
    fight::coeff_touche = fight::initial::coeff_touche;
    testing_support::seed_where(term, [&] {
      for (int i = 0; i < c.misses; ++i)
        if (player_roll_lands()) return false;
      return player_roll_lands();
    });
    console::randomize();
    striker.faire_coup_spe();
    expect_beats(c.beats, what);
    expect_thrown_to(c.by == Striker::player_1 ? ennemi : mon_perso, c.lands_at, c.health, what);
    EXPECT_EQ(striker.position, fight::debout) << what;
    EXPECT_EQ(striker.coup_spe, 1) << what;
  }
  // The computer's fighter only draws itself in its frames: nothing lands.
  fight::personnage& computer = completes(Striker::computer, 7, fight::tete, 10, 8);
  fight::coeff_touche = 101;
  computer.faire_coup_spe();
  expect_thrown_to(mon_perso, 7, 96, "the computer's knock-out");
  EXPECT_EQ(computer.position, fight::tete);
}

}  // namespace
