// The opponent: its decision on each turn, its steps, the strike it chooses
// from its combination state, the strike landing on the player, and the
// level table that sets how it plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fight_support_test.h"

namespace {

using namespace fight;
using fight_testing::blank_row;
using fight_testing::strike_pause;

// The tests here play no match: each sets the fight's global state by hand, queues the random
// numbers and makes a single direct call, to decide, to act or to load a level. What the call did
// is then read from the same globals and, for a landed strike, from the console screens. Random
// numbers are handed out in queue order, so a test must queue them as the call draws them. Several
// tests queue one extra 42 and draw it afterwards, which fails if the call drew too few numbers or
// too many.
class Opponent : public fight_testing::FightGame {};

// Columns count from 1, hence x - 1. The text replaces as many characters as it has, so the row
// keeps its width as long as the text ends inside it; a longer text would lengthen the row and
// fail the comparison.
std::string over(std::string row, int x, const std::string& text) {
  row.replace(static_cast<std::size_t>(x - 1), text.size(), text);
  return row;
}

TEST_F(Opponent, DecidesByItsRuleTableWithOneRollPerTurn) {
  struct Case {
    type_action action;
    int param;
    int gap;
    // Runs from 1 to 100, one more than the number random(100) gives.
    int rnd;
    int defense_c, attaque_c, inactif_c, fuite_c;
    type_action to;
    int to_param;
    // Equal to the player's health unless a row says otherwise; 101 is the smallest lead that
    // makes it press on.
    int opponent_health = 100;
    // The player's own action, which the fall-back rule also looks at: with fuite here and the
    // inactif roll failed, the opponent returns to guard state 1 instead of staying in state 2.
    type_action player_step = inactif;
  };
  // Coefficients are thresholds on one shared roll and are not added up: with 60 for guard and 80
  // for attack, 60 guards, 61 to 80 attack and 81 does nothing. Most limits include the equal
  // roll, but a fleeing opponent's attack (79 passes, 80 fails against 80) and the fall-back's
  // flight (60 passes, 61 fails against 61) need a lower one. A coefficient of 0 can't be met by a
  // roll, which leaves the gap rules to be seen alone.
  const Case cases[] = {
      // Standing: guard on the roll or at a gap of 3 or 4, else attack.
      {inactif, 1, 17, 90, 90, 0, 0, 0, defense, 1},
      {inactif, 1, 17, 91, 90, 0, 0, 0, inactif, 1},
      {inactif, 1, 17, 60, 60, 80, 0, 0, defense, 1},
      {inactif, 1, 17, 61, 60, 80, 0, 0, attaque, 2},
      {inactif, 1, 17, 80, 60, 80, 0, 0, attaque, 2},
      {inactif, 1, 17, 81, 60, 80, 0, 0, inactif, 1},
      {inactif, 1, 3, 100, 0, 0, 0, 0, defense, 1},
      {inactif, 1, 4, 100, 0, 0, 0, 0, defense, 1},
      {inactif, 1, 2, 100, 0, 0, 0, 0, attaque, 2},
      {inactif, 1, 5, 100, 0, 0, 0, 0, inactif, 1},
      // On guard: attack on the roll or when close.
      {defense, 1, 3, 1, 0, 0, 0, 0, defense, 1},
      {defense, 1, 2, 100, 0, 0, 0, 0, attaque, 2},
      {defense, 1, 10, 30, 0, 30, 0, 0, attaque, 2},
      {defense, 1, 10, 31, 0, 30, 0, 0, defense, 1},
      // After a strike: press on while healthier, else fall back.
      {attaque, 3, 1, 100, 0, 0, 0, 0, defense, 2},
      {attaque, 3, 1, 100, 0, 0, 0, 0, attaque, 2, 101},
      {attaque, 0, 1, 100, 0, 0, 0, 0, defense, 2},
      {attaque, 0, 1, 20, 0, 20, 0, 0, attaque, 2},
      // Falling back.
      {defense, 2, 10, 50, 0, 0, 50, 0, inactif, 1, 100, fuite},
      {defense, 2, 10, 51, 0, 0, 50, 0, defense, 1, 100, fuite},
      {defense, 2, 5, 51, 0, 0, 50, 10, defense, 2},
      {defense, 2, 2, 51, 0, 0, 50, 10, fuite, 2},
      {defense, 2, 5, 60, 0, 0, 50, 61, fuite, 2},
      {defense, 2, 5, 61, 0, 0, 50, 61, defense, 2},
      {defense, 2, 5, 55, 0, 60, 50, 0, attaque, 2},
      // Fleeing.
      {fuite, 1, 10, 1, 0, 0, 0, 0, inactif, 1},
      {fuite, 2, 1, 100, 0, 0, 0, 0, attaque, 2},
      {fuite, 2, 2, 100, 0, 0, 0, 0, fuite, 2},
      {fuite, 2, 10, 79, 0, 80, 0, 0, attaque, 2},
      {fuite, 2, 10, 80, 0, 80, 0, 0, fuite, 2},
      // An attack under way is only moved on by its strike.
      {attaque, 2, 0, 1, 100, 100, 100, 100, attaque, 2},
      {attaque, 2, 17, 100, 100, 100, 100, 100, attaque, 2},
  };
  for (const Case& c : cases) {
    restart();
    ennemi.action = c.action;
    ennemi.param = c.param;
    mon_perso.posx = 2;
    // The gap counts the empty columns between the fighters, so the distance is one more: gap 17
    // from column 2 puts the opponent at 20.
    ennemi.posx = mon_perso.posx + c.gap + 1;
    ennemi.health = c.opponent_health;
    mon_perso.action = c.player_step;
    coeff_defense = c.defense_c;
    coeff_attaque = c.attaque_c;
    coeff_inactif = c.inactif_c;
    coeff_fuite = c.fuite_c;
    // The first number becomes the roll; the 42 behind it must still be waiting after the
    // decision.
    next_draws({c.rnd - 1, 42});
    opponent_decision();
    const std::string what = "from (" + std::to_string(c.action) + ", " + std::to_string(c.param) + ") gap " +
                             std::to_string(c.gap) + " rnd " + std::to_string(c.rnd);
    EXPECT_EQ(ennemi.action, c.to) << what;
    EXPECT_EQ(ennemi.param, c.to_param) << what;
    EXPECT_EQ(console::random(100), 42) << what << ": one roll per turn";
    EXPECT_EQ(ennemi.posx, mon_perso.posx + c.gap + 1) << what << ": the decision does not move it";
  }
}

TEST_F(Opponent, StepsOneColumnPerTurnTowardsItsBehavioursDistanceAndStaysWithinFourToTwentyOne) {
  struct Case {
    type_action action;
    int opponent;
    int player;
    int column;
    int param;     // 2 before the step
    int coup_spe;  // 3 before the step
    type_position pose;
  };
  // Guard aims for four columns from the player: against 10 it goes from 13 to 14 and then holds,
  // and against 18 it would want 22 but stops at 21. Holding still resets the combination, while a
  // flight already at 21 keeps it. Flight reaching 21 sets param to 1, the state that the next
  // decision turns into inactif.
  const Case cases[] = {
      {attaque, 4, 1, 4, 2, 1, debout},   // one step to 3, back to 4: never in reach
      {attaque, 10, 2, 9, 2, 1, debout},
      {defense, 21, 18, 21, 2, 1, debout},
      {defense, 20, 10, 19, 2, 1, debout},
      {defense, 13, 10, 14, 2, 1, debout},
      {defense, 14, 10, 14, 2, 1, debout},
      {defense, 4, 1, 5, 2, 1, debout},
      {fuite, 10, 2, 11, 2, 1, debout},
      {fuite, 20, 2, 21, 1, 1, debout},
      {fuite, 21, 2, 21, 1, 3, debout},   // no step, the combination stays
      {inactif, 10, 2, 10, 2, 3, tete},   // stays drawn in its last strike
  };
  for (const Case& c : cases) {
    restart();
    ennemi.action = c.action;
    ennemi.param = 2;
    ennemi.coup_spe = 3;
    // Starts in a strike pose so that both outcomes show: moving behaviours bring it back to
    // debout, inactif leaves it alone.
    ennemi.position = tete;
    ennemi.posx = c.opponent;
    mon_perso.posx = c.player;
    // Only the 42 is queued, so a single draw by the step would use it up.
    next_draws({42});
    ennemi.faire_action();
    const std::string what = std::to_string(c.action) + " from " + std::to_string(c.opponent) + " vs " +
                             std::to_string(c.player);
    EXPECT_EQ(ennemi.posx, c.column) << what;
    EXPECT_EQ(ennemi.param, c.param) << what;
    EXPECT_EQ(ennemi.coup_spe, c.coup_spe) << what;
    EXPECT_EQ(ennemi.position, c.pose) << what;
    EXPECT_EQ(ennemi.action, c.action) << what;
    EXPECT_EQ(console::random(100), 42) << what << ": no strike, no number";
  }
}

TEST_F(Opponent, ChoosesItsStrikeFromItsCombinationState) {
  struct Case {
    int coup_spe;
    int choice;  // the choice's draw, or -1 when the state has only one strike
    int pose;
  };
  // Where a state offers two strikes, draws 0 to 49 take the first and 50 to 99 the second; 49 and
  // 50 sit on either side of the cut.
  const Case cases[] = {
      {1, 49, poing}, {1, 50, tete},      {2, 0, poing},   {2, 99, tete},
      {3, 49, pied},  {3, 50, pied_tete}, {6, -1, tete},   {11, -1, poing},
      {12, -1, pied_tete},
      {5, -1, obelix},  // no strike of its own: the pose stays
  };
  for (const Case& c : cases) {
    restart();
    coeff_touche = 0;  // every strike misses
    ennemi.action = attaque;
    ennemi.param = 2;
    // Two columns from the player is already in reach, so it strikes without stepping and the
    // combination state under test isn't reset first.
    ennemi.posx = 12;
    ennemi.coup_spe = c.coup_spe;
    // None of the listed strikes uses this pose, so an unchanged pose can be told from a chosen
    // one.
    ennemi.position = obelix;
    mon_perso.posx = 10;
    std::vector<int> draws;
    // Queued only for states with a choice; elsewhere the hit roll would wrongly receive it. State
    // 5 chooses nothing but still draws its hit roll.
    if (c.choice >= 0) draws.push_back(c.choice);
    draws.push_back(0);  // the hit roll
    draws.push_back(42);
    next_draws(draws);
    ennemi.faire_action();
    const std::string what = "state " + std::to_string(c.coup_spe) + " draw " + std::to_string(c.choice);
    EXPECT_EQ(ennemi.position, c.pose) << what;
    // A miss ends the attack with param 0 and a hit ends it with 3; the decision treats the two
    // differently on the next turn.
    EXPECT_EQ(ennemi.param, 0) << what;
    EXPECT_EQ(ennemi.coup_spe, c.coup_spe) << what << ": a miss keeps the combination";
    EXPECT_EQ(ennemi.posx, 12) << what;
    EXPECT_EQ(mon_perso.health, 100) << what;
    EXPECT_EQ(console::random(100), 42) << what;
  }
}

TEST_F(Opponent, StrikesOnTheStepThatBringsItTwoColumnsFromThePlayer) {
  ennemi.action = attaque;
  ennemi.param = 2;
  ennemi.posx = 5;
  ennemi.coup_spe = 3;
  mon_perso.posx = 2;
  // The step to 4 resets the combination from 3 to 1 before the choice, so draw 10 gives a punch;
  // in state 3 it would have given pied. The 99 is the highest hit roll and misses.
  next_draws({10, 99});
  ennemi.faire_action();
  EXPECT_EQ(ennemi.posx, 4);
  EXPECT_EQ(ennemi.position, poing) << "the step opened a new combination";
  EXPECT_EQ(ennemi.param, 0);
}

TEST_F(Opponent, ALandedStrikeShowsThePlayerHitThenLowersItsHealth) {
  struct Case {
    int coeff;
    int hit_draw;
    int health;
    bool lands;
    const char* shown;  // the player's health on row 2 afterwards
  };
  // The opponent's roll lands when it is at most coeff_touche: draw 79 is roll 80 and lands at 80.
  // The player's strike is stricter and needs a roll below the coefficient. The last row goes from
  // 3 to -2 but displays 0.
  const Case cases[] = {
      {80, 79, 100, true, " 95 "},  {80, 80, 100, false, " 100"}, {100, 99, 100, true, " 95 "},
      {0, 0, 100, false, " 100"},   {80, 0, 3, true, " 0  "},
  };
  for (const Case& c : cases) {
    restart();
    coeff_touche = c.coeff;
    ennemi.action = attaque;
    ennemi.param = 2;
    ennemi.posx = 12;
    ennemi.coup_spe = 1;
    ennemi.puissance = 5;
    mon_perso.posx = 10;
    // A combination in progress, which the player loses only if the strike lands.
    mon_perso.coup_spe = 11;
    next_draws({10, c.hit_draw});
    mon_perso.health = c.health;
    // The screen is drawn before the strike, after the health is set, so that row 2 has a value to
    // show even when a miss changes nothing.
    console::cls();
    setscreen();
    ennemi.faire_action();
    const std::string what = "coeff " + std::to_string(c.coeff) + " draw " + std::to_string(c.hit_draw);
    EXPECT_EQ(mon_perso.health, c.lands ? c.health - 5 : c.health) << what;
    EXPECT_EQ(ennemi.param, c.lands ? 3 : 0) << what;
    EXPECT_EQ(ennemi.position, poing) << what << ": it keeps its strike pose";
    EXPECT_EQ(mon_perso.coup_spe, c.lands ? 1 : 11) << what;
    EXPECT_EQ(ennemi.coup_spe, c.lands ? 11 : 1) << what;
    EXPECT_EQ(row(2).substr(0, 4), c.shown) << what;
    const auto pauses = pause_screens(strike_pause);
    ASSERT_EQ(pauses.size(), c.lands ? 1u : 0u) << what;
    if (!c.lands) continue;
    // Captured screens are indexed from 0 while row() counts from 1: index 3 here and row(4) below
    // are the same line, the fighters' heads.
    EXPECT_EQ(pauses[0][3], over(blank_row, 10, "*")) << what << ": the opponent is not drawn";
    EXPECT_EQ(pauses[0][5], over(blank_row, 10, "*")) << what;
    EXPECT_EQ(row(4), over(blank_row, 10, "O")) << what << ": the player stands again";
    EXPECT_EQ(mon_perso.position, debout) << what;
  }
}

TEST_F(Opponent, TheLevelTableSetsPaceCoefficientsAndStrikePowerForLevelsOneToTwenty) {
  struct Case {
    int level;
    // In the order of the got array below: pace, attack, defense, inactif, fuite, strike power.
    // The two lists must change together.
    int values[6];
  };
  const Case cases[] = {
      {1, {12, 0, 90, 50, 10, 1}},
      {4, {11, 10, 70, 10, 40, 1}},
      {11, {7, 45, 30, 0, 25, 3}},
      {19, {1, 80, 60, 0, 0, 5}},
      {20, {1, 80, 60, 0, 0, 6}},
      {0, {-7, -7, -7, -7, -7, -7}},  // no level: nothing is written
      {21, {-7, -7, -7, -7, -7, -7}},
      {-1, {-7, -7, -7, -7, -7, -7}},
  };
  for (const Case& c : cases) {
    restart();
    // A value that no level uses, so a column left unwritten can't pass for one that was set.
    vitesse_du_jeu = coeff_attaque = coeff_defense = coeff_inactif = coeff_fuite = ennemi.puissance = -7;
    level = c.level;
    init_level();
    const int got[6] = {vitesse_du_jeu, coeff_attaque, coeff_defense, coeff_inactif, coeff_fuite,
                        ennemi.puissance};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.values[i]) << "level " << c.level << " column " << i;
    // This and the player's power aren't preset to -7, so both must hold even for levels outside
    // the table.
    EXPECT_EQ(coeff_touche, 80);
    EXPECT_EQ(mon_perso.puissance, 1);
  }
}

}  // namespace
