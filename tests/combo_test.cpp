// Combinations: three landed strikes in one of the four orders of the help
// pages set off a special move, for the player and for the opponent alike.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keymap.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "tests/support.h"

namespace {

using namespace std::chrono_literals;
using fight::ennemi;
using fight::mon_perso;
using fight::type_position;
namespace key = console::keycode;

constexpr console::Duration knock_out_beat = 983025us;

using testing_support::seed_where;

using Combo = testing_support::Game;

// A strike of the player's, thrown with the opponent in reach (two columns
// away) or out of it (three).
struct Strike {
  type_position pose;
  bool in_reach = true;
};

struct ComboCase {
  const char* what;
  int state_before;
  std::vector<Strike> strikes;
  int state_after;
  int opponent_column;  // 10 unless a move threw it
  int opponent_health;
};

constexpr type_position tete = fight::tete, poing = fight::poing, pied = fight::pied,
                        pied_tete = fight::pied_tete;
const Strike out_of_reach_poing{poing, false};

// Every landed strike costs 1; a completed move costs its multiple of 1, plus
// 1 for the strike landing once more in the move's first redraw.
const ComboCase combo_cases[] = {
    {"a head-butt opens a combination", 1, {{tete}}, 2, 10, 99},
    {"a punch opens the whirl", 1, {{poing}}, 11, 10, 99},
    {"no combination opens with a kick", 1, {{pied}}, 1, 10, 99},
    {"nor with a high kick", 1, {{pied_tete}}, 1, 10, 99},
    {"two head-butts", 1, {{tete}, {tete}}, 6, 10, 98},
    {"head-butt, punch", 1, {{tete}, {poing}}, 3, 10, 98},
    {"two punches", 1, {{poing}, {poing}}, 12, 10, 98},
    {"[CTRL][CTRL][CTRL] knocks out", 1, {{tete}, {tete}, {tete}}, 1, 11, 94},
    {"[CTRL][OPTN][VARS] ejects", 1, {{tete}, {poing}, {pied}}, 1, 21, 93},
    {"[CTRL][OPTN][^] throws in the air", 1, {{tete}, {poing}, {pied_tete}}, 1, 16, 92},
    {"[OPTN][OPTN][^] whirls", 1, {{poing}, {poing}, {pied_tete}}, 1, 21, 91},
    {"head-butt, punch, head-butt ends in nothing", 1, {{tete}, {poing}, {tete}}, 1, 10, 97},
    {"head-butt, head-butt, punch ends in nothing", 1, {{tete}, {tete}, {poing}}, 1, 10, 97},
    {"three punches end in nothing", 1, {{poing}, {poing}, {poing}}, 1, 10, 97},
    {"a punch out of reach changes nothing", 1, {{tete}, out_of_reach_poing, {poing}}, 3, 10, 98},
    {"a strike on a completed state ends it", 7, {{tete}}, 1, 10, 99},
};

// One table for both players: player 2's strikes in a versus match walk it
// the same, mirrored (from column 14, at player 1 on 12 or 11, thrown to the
// left), with player 1's power.
TEST_F(Combo, LandedStrikesWalkTheCombinationTable) {
  for (const int player : {1, 2}) {
    for (const ComboCase& c : combo_cases) {
      fight::restore_program_start();
      fight::set_versus(player == 2);
      fight::coeff_touche = 101;  // every strike in reach lands
      fight::personnage& striker = player == 1 ? mon_perso : ennemi;
      fight::personnage& struck = player == 1 ? ennemi : mon_perso;
      striker.puissance = 1;
      striker.posx = player == 1 ? 8 : 14;
      striker.coup_spe = c.state_before;
      for (const Strike& s : c.strikes) {
        const int reach = s.in_reach ? 2 : 3;
        struck.posx = player == 1 ? 8 + reach : 14 - reach;
        striker.position = s.pose;
        striker.affKraTK();
      }
      const std::string what = std::string(c.what) + " (player " + std::to_string(player) + ")";
      EXPECT_EQ(striker.coup_spe, c.state_after) << what;
      EXPECT_EQ(struck.posx, player == 1 ? c.opponent_column : 22 - c.opponent_column) << what;
      EXPECT_EQ(struck.health, c.opponent_health) << what;
    }
  }
}

// A bout left with [ESC] and resumed: the player two columns from an opponent
// that has just fallen back, at level 1.
class ThreeHeadButts : public testing_support::Game {
 protected:
  void resume_bout_at_close_quarters() {
    fight::level = 1;
    mon_perso.posx = 8;
    ennemi.posx = 10;
    ennemi.action = fight::defense;
    ennemi.param = 2;
  }

  // The opponent's first turn settles it into standing still (level 1:
  // `coeff_inactif` 50); the player's three rolls land at once; then the
  // knock-out's two redraws roll the third head-butt again.
  static bool draws(bool redraw_lands_again) {
    const bool settles = console::random(100) + 1 <= 50;
    bool lands = true;
    for (int i = 0; i < 3; ++i) lands = (console::random(100) + 1 < 80) && lands;
    const bool first_redraw = console::random(100) + 1 < 80;
    const bool second_redraw = console::random(100) + 1 < 80;
    const bool again = first_redraw || second_redraw;
    return settles && lands && again == redraw_lands_again;
  }

  void play_three_head_butts() {
    term.exe();  // the level screen
    term.key(key::ctrl).key(key::ctrl).key(key::ctrl);
    term.esc();
    fight::fight();
  }
};

TEST_F(ThreeHeadButts, LandedInABoutTheyKnockTheOpponentOut) {
  seed_where(term, [] { return draws(false); });
  resume_bout_at_close_quarters();
  play_three_head_butts();

  // Three ordinary strikes and twice the player's power.
  EXPECT_EQ(ennemi.health, 95);
  EXPECT_EQ(ennemi.posx, 11);
  EXPECT_EQ(mon_perso.coup_spe, 1);
  EXPECT_EQ(row(2), " 100 <<Health>>  95  ");

  // The knock-out's last frame: the opponent lies flat beside its old column.
  std::vector<std::string> flat;
  for (const auto& f : term.frames())
    if (f.kind == console::Headless::Frame::Pause && f.length == knock_out_beat)
      flat.push_back(f.display.text.row(6));
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0], "       M  ***        ");
}

TEST_F(ThreeHeadButts, AHeadButtLandingAgainInTheAnimationCostsOneMore) {
  seed_where(term, [] { return draws(true); });
  resume_bout_at_close_quarters();
  play_three_head_butts();

  EXPECT_EQ(ennemi.health, 94);
  EXPECT_EQ(ennemi.posx, 11);
  EXPECT_EQ(row(2), " 100 <<Health>>  94  ");
}

TEST_F(Combo, TheOpponentsThirdHeadButtKnocksThePlayerOut) {
  // A strike at distance 2 from state 6 is a head-butt; its hit roll lands.
  seed_where(term, [] { return console::random(100) < fight::coeff_touche; });
  console::randomize();
  ennemi.posx = 10;
  ennemi.action = fight::attaque;
  ennemi.param = 2;
  ennemi.coup_spe = 6;
  mon_perso.posx = 8;
  ennemi.faire_action();

  // Twice the opponent's power for the move, once more for the strike.
  EXPECT_EQ(mon_perso.health, 94);
  EXPECT_EQ(mon_perso.posx, 7);
  EXPECT_EQ(mon_perso.position, fight::debout);
  EXPECT_EQ(ennemi.coup_spe, 1);
  EXPECT_EQ(ennemi.param, 3);
  EXPECT_EQ(row(2), " 94                  ");

  std::vector<std::string> arena;
  for (const auto& f : term.frames())
    if (f.kind == console::Headless::Frame::Pause)
      arena.push_back(f.display.text.row(4) + "|" + f.display.text.row(6));
  const std::vector<std::string> expected = {
      "      * 0,           |      *  M           ",
      "        0,           |    ***  M           ",
      "        0,           |    ***  M           ",
  };
  EXPECT_EQ(arena, expected);
}

}  // namespace
