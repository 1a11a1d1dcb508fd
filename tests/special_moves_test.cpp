// The four special moves as the player sees them: the arena at every pause of
// the animation, where the victim lands, and what the move costs it.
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

struct Beat {
  Arena arena;
  Duration length;
};

// Seeds the generator now, with the first seed whose draws `wanted` accepts.
void seed_where(console::Headless& term, const std::function<bool()>& wanted) {
  testing_support::seed_where(term, wanted);
  console::randomize();
}

// A roll of the player's strike, 1 to 100, against the hit chance.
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
  // The player's fighter at `striker` in `pose`, the opponent at `victim`,
  // after the strike that completed combination `state` has landed.
  void player_completes(int state, fight::type_position pose, int striker, int victim) {
    mon_perso.posx = striker;
    mon_perso.position = pose;
    mon_perso.coup_spe = state;
    ennemi.posx = victim;
    ennemi.action = fight::attaque;
    ennemi.param = 2;
    ennemi.position = fight::poing;
  }
  void opponent_completes(int state, fight::type_position pose, int striker, int victim) {
    ennemi.posx = striker;
    ennemi.position = pose;
    ennemi.coup_spe = state;
    mon_perso.posx = victim;
    mon_perso.action = fight::fuite;
    mon_perso.position = fight::hit;
  }

  void expect_beats(const std::vector<Beat>& expected) {
    std::vector<console::Headless::Frame> pauses;
    for (const auto& f : term.frames())
      if (f.kind == console::Headless::Frame::Pause) pauses.push_back(f);
    ASSERT_EQ(pauses.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(arena_of(pauses[i].display), expected[i].arena.text()) << "pause " << i + 1;
      EXPECT_EQ(pauses[i].length, expected[i].length) << "pause " << i + 1;
    }
  }

  // The arena at each pause, written out row by row.
  void expect_rows(const std::vector<std::array<std::string, 4>>& expected) {
    std::vector<Beat> beats;
    for (const auto& rows : expected) beats.push_back({Arena{rows}, beat});
    beats.back().length = knock_out_beat;
    expect_beats(beats);
  }

  void expect_thrown_to(const fight::personnage& victim, int column, int health) {
    EXPECT_EQ(victim.posx, column);
    EXPECT_EQ(victim.health, health);
    EXPECT_EQ(victim.action, fight::inactif);
    EXPECT_EQ(victim.param, 1);
    EXPECT_EQ(victim.position, fight::debout);
  }
};

// In the player's moves every frame redraws the fighter through its strike;
// a hit chance of 1 keeps those redraws from landing again.
class PlayerMove : public SpecialMove {
 protected:
  void SetUp() override {
    SpecialMove::SetUp();
    fight::coeff_touche = 1;
  }
};

TEST_F(PlayerMove, TheKnockOutReelsTheOpponentBackAColumnAndLaysItFlat) {
  player_completes(7, fight::tete, 8, 10);
  mon_perso.faire_coup_spe();

  expect_beats({
      {player_butting(8).upright(11), beat},
      {player_butting(8).at(11, 6, "***"), knock_out_beat},
  });
  expect_thrown_to(ennemi, 11, 98);
  EXPECT_EQ(mon_perso.coup_spe, 1);
  EXPECT_EQ(mon_perso.posx, 8);
  EXPECT_EQ(row(2), "                 98  ");
}

TEST_F(PlayerMove, TheEjectionSlidesTheOpponentUprightOffTheRightEdge) {
  player_completes(10, fight::pied, 15, 17);
  mon_perso.faire_coup_spe();

  expect_beats({
      {player_kicking(15).upright(17), beat},
      {player_kicking(15).upright(18), beat},
      {player_kicking(15).upright(19), beat},
      {player_kicking(15).upright(20), beat},
      {player_kicking(15).upright(21), beat},
      {player_kicking(15), knock_out_beat},
  });
  expect_thrown_to(ennemi, 21, 97);
  EXPECT_EQ(mon_perso.coup_spe, 1);
}

TEST_F(PlayerMove, TheAirThrowLiftsTheOpponentAndFliesItFlatAlongAnArc) {
  player_completes(4, fight::pied_tete, 8, 10);
  mon_perso.faire_coup_spe();

  expect_beats({
      {player_high_kicking(8).at(11, 3, "*").at(11, 4, "*").at(11, 5, "*"), beat},
      {player_high_kicking(8).at(11, 4, "***"), beat},
      {player_high_kicking(8).at(12, 3, "***"), beat},
      {player_high_kicking(8).at(13, 3, "***"), beat},
      {player_high_kicking(8).at(14, 4, "***"), beat},
      {player_high_kicking(8).at(15, 5, "***"), beat},
      {player_high_kicking(8).at(16, 6, "***"), knock_out_beat},
  });
  expect_thrown_to(ennemi, 16, 96);
  EXPECT_EQ(mon_perso.coup_spe, 1);
}

TEST_F(PlayerMove, TheWhirlSpinsTheOpponentToTheRightEdge) {
  player_completes(13, fight::pied_tete, 13, 15);
  mon_perso.faire_coup_spe();

  const Arena striker = player_high_kicking(13);
  expect_beats({
      {Arena(striker).upright(15), beat},
      {Arena(striker).at(17, 4, "*").at(16, 5, "*").at(15, 6, "*"), beat},
      {Arena(striker).at(17, 5, "***"), beat},
      {Arena(striker).at(17, 4, "*").at(18, 5, "*").at(19, 6, "*"), beat},
      {Arena(striker).upright(19), beat},
      {Arena(striker).at(21, 4, "*").at(20, 5, "*").at(19, 6, "*"), beat},
      {Arena(striker).upright(21), knock_out_beat},
  });
  expect_thrown_to(ennemi, 21, 95);
  EXPECT_EQ(mon_perso.coup_spe, 1);
}

TEST_F(PlayerMove, AnAirThrowNearTheRightEdgeShowsThePlayerAloneOnceTheArcLeavesTheScreen) {
  player_completes(4, fight::pied_tete, 15, 17);
  mon_perso.faire_coup_spe();

  const Arena striker = player_high_kicking(15);
  expect_beats({
      {Arena(striker).at(18, 3, "*").at(18, 4, "*").at(18, 5, "*"), beat},
      {Arena(striker).at(18, 4, "***"), beat},
      {Arena(striker).at(19, 3, "***"), beat},
      {striker, beat},
      {striker, beat},
      {striker, beat},
      {striker, knock_out_beat},
  });
  expect_thrown_to(ennemi, 21, 96);
}

TEST_F(PlayerMove, AWhirlFlatAtColumnTwentyWrapsItsLastStarOntoTheNextRow) {
  player_completes(13, fight::pied_tete, 16, 18);
  mon_perso.faire_coup_spe();

  // The flat body printed from column 20 runs past column 21, so its third
  // star lands at the start of row 6.
  expect_rows({
      {"                     ",
       "               O *   ",
       "               )/*   ",
       "               I *   "},
      {"                     ",
       "               O   * ",
       "               )/ *  ",
       "               I *   "},
      {"                     ",
       "               O     ",
       "               )/  **",
       "*              I     "},
      {"                     ",
       "               O    *",
       "               )/   *",
       "               I    *"},
  });
  EXPECT_EQ(ennemi.posx, 21);
  EXPECT_EQ(ennemi.health, 95);
}

// The opponent's moves only draw the striker in each frame; the player is
// the victim and is thrown towards column 1.
using OpponentMove = SpecialMove;

TEST_F(OpponentMove, TheKnockOutReelsThePlayerBackAColumnAndLaysItFlat) {
  opponent_completes(7, fight::tete, 10, 8);
  ennemi.faire_coup_spe();

  expect_beats({
      {opponent_butting(10).upright(7), beat},
      {opponent_butting(10).at(5, 6, "***"), knock_out_beat},
  });
  expect_thrown_to(mon_perso, 7, 96);
  EXPECT_EQ(ennemi.coup_spe, 1);
  EXPECT_EQ(ennemi.posx, 10);
  EXPECT_EQ(row(2), " 96                  ");
}

TEST_F(OpponentMove, TheEjectionSlidesThePlayerUprightOffTheLeftEdge) {
  opponent_completes(10, fight::pied, 6, 4);
  ennemi.faire_coup_spe();

  const Arena striker = opponent_kicking(6);
  expect_beats({
      {Arena(striker).upright(4), beat},
      {Arena(striker).upright(3), beat},
      {Arena(striker).upright(2), beat},
      {Arena(striker).upright(1), beat},
      {striker, knock_out_beat},
  });
  expect_thrown_to(mon_perso, 1, 94);
}

TEST_F(OpponentMove, TheAirThrowFliesThePlayerFlatToTheLeft) {
  opponent_completes(4, fight::pied_tete, 12, 10);
  ennemi.faire_coup_spe();

  const Arena striker = opponent_high_kicking(12);
  expect_beats({
      {Arena(striker).at(9, 3, "*").at(9, 4, "*").at(9, 5, "*"), beat},
      {Arena(striker).at(7, 4, "***"), beat},
      {Arena(striker).at(6, 3, "***"), beat},
      {Arena(striker).at(5, 3, "***"), beat},
      {Arena(striker).at(4, 4, "***"), beat},
      {Arena(striker).at(3, 5, "***"), beat},
      {Arena(striker).at(2, 6, "***"), knock_out_beat},
  });
  expect_thrown_to(mon_perso, 4, 92);
}

// Only the air throw's first frame is guarded as a whole: with the player at
// column 1 its test fails, and the screen stays as it was through that
// frame's pause, with no clear and no redraw; the later frames clear and
// redraw the striker alone.
TEST_F(OpponentMove, AnAirThrowFromColumnOneKeepsTheScreenThroughItsFirstFrame) {
  opponent_completes(4, fight::pied_tete, 4, 1);
  mon_perso.position = fight::debout;
  mon_perso.affKraTK();
  ennemi.affKraTK();
  const Arena before = Arena(opponent_high_kicking(4)).at(1, 4, "O").at(1, 5, ")").at(1, 6, "M");
  ennemi.faire_coup_spe();

  const Arena striker = opponent_high_kicking(4);
  expect_beats({
      {before, beat},
      {striker, beat},
      {striker, beat},
      {striker, beat},
      {striker, beat},
      {striker, beat},
      {striker, knock_out_beat},
  });
  expect_thrown_to(mon_perso, 1, 92);
}

TEST_F(OpponentMove, AnAirThrowNearTheLeftEdgeLandsThePlayerAtColumnOne) {
  opponent_completes(4, fight::pied_tete, 8, 6);
  ennemi.faire_coup_spe();

  const Arena striker = opponent_high_kicking(8);
  expect_beats({
      {Arena(striker).at(5, 3, "*").at(5, 4, "*").at(5, 5, "*"), beat},
      {Arena(striker).at(3, 4, "***"), beat},
      {Arena(striker).at(2, 3, "***"), beat},
      {Arena(striker).at(1, 3, "***"), beat},
      {striker, beat},
      {striker, beat},
      {striker, knock_out_beat},
  });
  expect_thrown_to(mon_perso, 1, 92);
}

TEST_F(OpponentMove, TheWhirlSpinsThePlayerToTheLeftEdge) {
  opponent_completes(13, fight::pied_tete, 8, 6);
  ennemi.faire_coup_spe();

  const Arena striker = opponent_high_kicking(8);
  expect_beats({
      {Arena(striker).upright(6), beat},
      {Arena(striker).at(4, 4, "*").at(5, 5, "*").at(6, 6, "*"), beat},
      {Arena(striker).at(4, 5, "***"), beat},
      {Arena(striker).at(4, 4, "*").at(3, 5, "*").at(2, 6, "*"), beat},
      {Arena(striker).upright(2), beat},
      {Arena(striker).upright(1), knock_out_beat},
  });
  expect_thrown_to(mon_perso, 1, 90);
}

// Fights at the left edge: the knock-out's margin hides both frames, the
// whirl and the ejection from column 2 have one column left to cross.
TEST_F(OpponentMove, AtColumnTwoTheKnockOutShowsNothingAndTheWhirlOneTurn) {
  opponent_completes(7, fight::tete, 4, 2);
  ennemi.faire_coup_spe();
  expect_beats({{opponent_butting(4), beat}, {opponent_butting(4), knock_out_beat}});
  EXPECT_EQ(mon_perso.posx, 1);

  term.clear_frames();
  opponent_completes(13, fight::pied_tete, 4, 2);
  ennemi.faire_coup_spe();
  const Arena striker = opponent_high_kicking(4);
  expect_beats({{Arena(striker).upright(2), beat}, {Arena(striker).upright(1), knock_out_beat}});
  EXPECT_EQ(mon_perso.posx, 1);

  term.clear_frames();
  opponent_completes(10, fight::pied, 4, 2);
  ennemi.faire_coup_spe();
  expect_beats({{opponent_kicking(4).upright(2), beat},
                {opponent_kicking(4).upright(1), beat},
                {opponent_kicking(4), knock_out_beat}});
  EXPECT_EQ(mon_perso.posx, 1);
}

TEST_F(OpponentMove, AMoveBelowZeroHealthShowsZeroAndKeepsTheDebt) {
  fight::setscreen();
  mon_perso.health = 7;
  opponent_completes(13, fight::pied_tete, 6, 4);
  ennemi.faire_coup_spe();

  EXPECT_EQ(mon_perso.health, -3);
  EXPECT_EQ(row(2), " 0   <<Health>>  100 ");
}

// States that complete nothing play nothing: only the victim's health is
// written again.
TEST_F(SpecialMove, AStateThatCompletesNothingOnlyRewritesTheVictimsHealth) {
  for (int state : {1, 2, 3, 6, 11, 12, 5}) {
    term.clear_frames();
    player_completes(state, fight::tete, 8, 10);
    ennemi.health = 40 + state;
    mon_perso.faire_coup_spe();

    EXPECT_TRUE(term.frames().empty()) << "state " << state;
    EXPECT_EQ(mon_perso.coup_spe, state);
    EXPECT_EQ(ennemi.posx, 10);
    EXPECT_EQ(ennemi.action, fight::attaque);
    EXPECT_EQ(ennemi.position, fight::poing);
    EXPECT_EQ(row(2).substr(17, 2), std::to_string(40 + state)) << "state " << state;
  }
}

TEST_F(SpecialMove, AFighterOfNeitherSideDoesNothingAtAll) {
  player_completes(7, fight::tete, 8, 10);
  ennemi.health = 55;
  mon_perso.type = static_cast<fight::type_perso>(2);
  mon_perso.faire_coup_spe();

  EXPECT_TRUE(term.frames().empty());
  EXPECT_EQ(mon_perso.coup_spe, 7);
  EXPECT_EQ(ennemi.posx, 10);
  EXPECT_EQ(row(2), std::string(21, ' '));
}

// The player's fighter still holds the strike that completed the
// combination, so each frame's redraw rolls it again; once it lands, the
// opponent takes it standing where it was, and the player stands from then on.
TEST_F(SpecialMove, ARedrawThatLandsAgainHitsTheOpponentInsideTheAnimation) {
  seed_where(term, [] { return !player_roll_lands() && player_roll_lands(); });
  player_completes(7, fight::tete, 8, 10);
  mon_perso.faire_coup_spe();

  expect_beats({
      {player_butting(8).upright(11), beat},
      {player_butting(8).upright(10), beat},
      {player_butting(8).at(10, 4, "0").at(10, 5, "[").at(10, 6, "M").at(11, 6, "***"),
       knock_out_beat},
  });
  expect_thrown_to(ennemi, 11, 97);
  EXPECT_EQ(mon_perso.position, fight::debout);
  EXPECT_EQ(mon_perso.coup_spe, 1);
  EXPECT_EQ(row(2).substr(17, 2), "97");
}

// The whirl clears and redraws twice before its last frame: a strike landing
// again in the first of the two leaves no standing opponent behind.
TEST_F(SpecialMove, TheWhirlsLastFrameIsRedrawnAfreshAfterAStrikeLandsAgain) {
  seed_where(term, [] {
    const bool missed = !player_roll_lands() & !player_roll_lands() & !player_roll_lands();
    return missed && player_roll_lands();
  });
  player_completes(13, fight::pied_tete, 16, 18);
  mon_perso.faire_coup_spe();

  const Arena striker = player_high_kicking(16);
  expect_beats({
      {Arena(striker).upright(18), beat},
      {Arena(striker).at(20, 4, "*").at(19, 5, "*").at(18, 6, "*"), beat},
      {Arena(striker).at(20, 5, "**").at(1, 6, "*"), beat},
      {Arena(striker).upright(18), beat},
      {player_standing(16).upright(21), knock_out_beat},
  });
  expect_thrown_to(ennemi, 21, 94);
}

}  // namespace
