// The match loop as the player meets it: the level screen, the fight screen,
// the order of a tick, the steps, the strike keys, [ESC] and "Retour au jeu".
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/keymap.h"
#include "tests/fight_support_test.h"

namespace {

using namespace fight;
using fight_testing::blank_row;
using fight_testing::padded;
namespace kc = console::keycode;

class Match : public fight_testing::FightGame {};

// A row of the arena with texts at the given columns.
std::string arena_row(std::vector<std::pair<int, std::string>> texts) {
  std::string row = blank_row;
  for (const auto& [x, t] : texts) row.replace(static_cast<std::size_t>(x - 1), t.size(), t);
  return row;
}

const std::string ground = "ZZZZZZZZZZZZZZZZZZZZZ";

TEST_F(Match, FightOpensOnTheLevelScreenThenTheFightScreenWithTheOpponentAlreadyMoved) {
  // The opponent's first roll of 1 makes it stand guard: it steps to 19
  // before anybody is drawn.
  bout_draws({0});
  term.key('x').esc();
  play();
  ASSERT_FALSE(ran_out);

  const auto screens = key_wait_screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0], (std::vector<std::string>{padded("      Level : 1"), blank_row, blank_row,
                                                 padded("      Vies : 3"), blank_row, blank_row,
                                                 blank_row, blank_row}));
  EXPECT_EQ(screens[1], (std::vector<std::string>{
                            padded("***** Level 1 *****"), " 100 <<Health>>  100 ", blank_row,
                            arena_row({{2, "O"}, {19, "0"}}), arena_row({{2, ")"}, {19, "["}}),
                            arena_row({{2, "M"}, {19, "M"}}), ground, blank_row}));
  EXPECT_EQ(ennemi.posx, 19);
  EXPECT_EQ(ennemi.action, defense);
  EXPECT_EQ(level, 1);
}

TEST_F(Match, AnyKeyBlanksTheArenaAndTheFightersComeBackOnTheNextTick) {
  // A punch thrown out of reach is withdrawn, and the standing fighter is
  // drawn over it without erasing: its "_" stays in the arena until a key
  // (here [EXE], which does nothing else) blanks the rows.
  freeze_opponent();
  term.key('x').key(kc::optn).idle(3).exe().idle(1).esc();
  play();
  ASSERT_FALSE(ran_out);

  const auto ticks = pause_screens(std::chrono::milliseconds(30));
  // The punch key is read after the first tick; the tick that throws the
  // punch runs late by the strike's pause and so has no wait of its own.
  ASSERT_EQ(ticks.size(), 6u);
  EXPECT_EQ(ticks[0][3], arena_row({{2, "O"}, {20, "0"}}));
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(ticks[t][3], arena_row({{2, "O_"}, {20, "0"}})) << "tick " << t;
  for (int t = 4; t <= 5; ++t) EXPECT_EQ(ticks[t][3], arena_row({{2, "O"}, {20, "0"}})) << "tick " << t;
  // The arena never shows blank while the game waits for the next tick.
  for (const auto& t : ticks) EXPECT_NE(t[4], blank_row);
}

TEST_F(Match, TheOpponentsTurnBlanksTheArenaBeforeItActs) {
  // The "_" of a withdrawn punch stays until the arena is blanked; with no
  // key, that is the opponent's next turn, twelve ticks on at level 1.
  freeze_opponent();
  term.key('x').key(kc::optn).idle(12).esc();
  play();
  ASSERT_FALSE(ran_out);
  const auto ticks = pause_screens(std::chrono::milliseconds(30));  // the punch's own tick runs late
  ASSERT_EQ(ticks.size(), 13u);
  for (int t = 1; t <= 10; ++t) EXPECT_EQ(ticks[t][3], arena_row({{2, "O_"}, {20, "0"}})) << "tick " << t + 2;
  for (int t = 11; t <= 12; ++t) EXPECT_EQ(ticks[t][3], arena_row({{2, "O"}, {20, "0"}})) << "tick " << t + 2;
}

TEST_F(Match, TicksAreThirtyMillisecondsAndTheOpponentTakesItsTurnEveryVitesseDuJeuTicks) {
  struct Case {
    int level;
    int ticks;  // played before the tick that reads [ESC], which waits too
    int turns;
  };
  const Case cases[] = {{1, 11, 1}, {1, 12, 2}, {10, 8, 2}, {20, 5, 6}};
  for (const Case& c : cases) {
    restart();
    level = c.level;
    freeze_opponent();
    term.key('x').idle(c.ticks).esc();
    play();
    ASSERT_FALSE(ran_out);
    EXPECT_EQ(pause_screens(std::chrono::milliseconds(30)).size(), static_cast<std::size_t>(c.ticks + 1))
        << "level " << c.level;
    // Each turn of a frozen opponent draws its one roll and nothing else
    // draws: the generator has moved on by exactly that many numbers.
    std::vector<int> after;
    for (int i = 0; i < 4; ++i) after.push_back(console::random(100));
    console::Settings s;
    s.seed = 12345;
    console::install(term, s);
    console::randomize();
    for (int i = 0; i < c.turns; ++i) console::random(100);
    std::vector<int> expected;
    for (int i = 0; i < 4; ++i) expected.push_back(console::random(100));
    EXPECT_EQ(after, expected) << "level " << c.level;
  }
}

TEST_F(Match, StepsStayWithinTheirBoundsAndNeverComeNextToTheOpponent) {
  struct Case {
    int player;
    int opponent;
    bool right;
    int column;
  };
  const Case cases[] = {
      {1, 20, false, 1},  {5, 20, false, 4},  {17, 20, true, 18}, {18, 20, true, 18},
      {18, 21, true, 18}, {3, 5, true, 3},    {2, 5, true, 3},
  };
  for (const Case& c : cases) {
    restart();
    freeze_opponent();
    mon_perso.posx = c.player;
    ennemi.posx = c.opponent;
    mon_perso.coup_spe = 3;
    mon_perso.action = c.right ? fuite : inactif;
    term.key('x');
    if (c.right) term.right();
    if (!c.right) term.left();
    term.esc();
    play();
    const std::string what = std::to_string(c.player) + (c.right ? " right" : " left");
    EXPECT_EQ(mon_perso.posx, c.column) << what;
    EXPECT_EQ(mon_perso.action, c.right ? inactif : fuite) << what;
    EXPECT_EQ(mon_perso.coup_spe, 1) << what;
    EXPECT_EQ(mon_perso.position, debout) << what;
    EXPECT_EQ(ennemi.posx, c.opponent) << what;
  }
}

TEST_F(Match, StrikeKeysSetThePoseThatTheNextTickDraws) {
  struct Case {
    int code;
    type_position pose;
    const char* rows[3];
  };
  const Case cases[] = {
      {kc::ctrl, tete, {",O", ")", "M"}},
      {kc::optn, poing, {"O_", ")", "M"}},
      {kc::vars, pied, {"O", ")_", "I"}},
      {kc::caret, pied_tete, {"O", ")/", "I"}},
  };
  for (const Case& c : cases) {
    restart();
    freeze_opponent();
    // Out of reach, the strike shows for one pause and is withdrawn.
    mon_perso.action = fuite;
    mon_perso.coup_spe = 2;
    term.key('x').key(c.code).idle(1).esc();
    play();
    const auto shown = pause_screens(fight_testing::strike_pause);
    ASSERT_EQ(shown.size(), 1u) << c.code;
    for (int r = 0; r < 3; ++r) EXPECT_EQ(shown[0][3 + r], arena_row({{2, c.rows[r]}})) << c.code << ": the opponent is drawn after the strike";
    EXPECT_EQ(mon_perso.position, debout);
    EXPECT_EQ(ennemi.health, 100);
    EXPECT_EQ(mon_perso.action, fuite) << "a strike key is not a step";
    EXPECT_EQ(mon_perso.coup_spe, 2) << "a strike key keeps the combination";
  }
}

TEST_F(Match, AStepCancelsAStrikePoseThatKeepsMissing) {
  for (const bool right : {false, true}) {
    restart();
    freeze_opponent();
    coeff_touche = 1;  // in reach, the punch is rolled again each tick and never lands
    mon_perso.posx = 8;
    ennemi.posx = 10;
    term.key('x').key(kc::optn).idle(2);
    if (right) term.right();
    if (!right) term.left();
    term.idle(1).esc();
    play();
    const auto ticks = pause_screens(std::chrono::milliseconds(30));
    ASSERT_EQ(ticks.size(), 6u);
    for (int t = 1; t <= 3; ++t) EXPECT_EQ(ticks[t][3], arena_row({{8, "O_"}, {10, "0"}})) << "tick " << t;
    EXPECT_EQ(mon_perso.position, debout) << (right ? "right" : "left");
    EXPECT_EQ(mon_perso.posx, right ? 8 : 7) << "the right step would come next to the opponent";
    EXPECT_EQ(ticks[5][3], arena_row({{mon_perso.posx, "O"}, {10, "0"}}));
  }
}

TEST_F(Match, EscLeavesWithEverythingKeptAndRetourAuJeuResumesTheBout) {
  level = 5;
  mon_perso.lives = 2;
  mon_perso.health = 33;
  ennemi.health = 57;
  mon_perso.posx = 6;
  ennemi.posx = 15;
  ennemi.coup_spe = 11;
  freeze_opponent();
  term.key('x').right().esc();
  play();
  ASSERT_FALSE(ran_out);
  EXPECT_EQ(level, 5);
  EXPECT_EQ(mon_perso.posx, 7);
  EXPECT_EQ(mon_perso.health, 33);
  EXPECT_EQ(mon_perso.lives, 2);
  EXPECT_EQ(ennemi.health, 57);
  EXPECT_EQ(ennemi.posx, 15);
  EXPECT_EQ(ennemi.coup_spe, 11);
  EXPECT_EQ(ennemi.param, 0);

  term.clear_frames();
  term.key('y').esc();
  play();
  ASSERT_FALSE(ran_out);
  const auto screens = key_wait_screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0][0], padded("      Level : 5"));
  EXPECT_EQ(screens[0][3], padded("      Vies : 2"));
  EXPECT_EQ(screens[1][0], padded("***** Level 5 *****"));
  EXPECT_EQ(screens[1][1], " 33  <<Health>>  57  ");
  EXPECT_EQ(screens[1][3], arena_row({{7, "O"}, {15, "0"}}));
  EXPECT_EQ(mon_perso.health, 33);
  EXPECT_EQ(ennemi.health, 57);
}

TEST_F(Match, PanicKeyHidesTheBoutUntilAnyKeyAndTheBoutGoesOnUnchanged) {
  freeze_opponent();
  mon_perso.posx = 9;
  ennemi.posx = 16;
  mon_perso.health = 40;
  ennemi.health = 70;
  // [F6] opens, [ESC] only closes it; next tick [F6] again, closed by [F6].
  term.key('x').key(kc::f6).esc().key(kc::f6).key(kc::f6).esc();
  play();
  ASSERT_FALSE(ran_out);
  EXPECT_TRUE(term.script_done());

  const auto screens = key_wait_screens();
  ASSERT_EQ(screens.size(), 6u);
  for (int i : {2, 4}) EXPECT_EQ(screens[i][1], "                25088") << "key wait " << i;
  // Back from the panic screen the fight screen is drawn again, and the
  // fighters on the next tick.
  EXPECT_EQ(screens[3][0], padded("***** Level 1 *****"));
  EXPECT_EQ(screens[3][1], " 40  <<Health>>  70  ");
  EXPECT_EQ(screens[3][3], arena_row({{9, "O"}, {16, "0"}}));
  EXPECT_EQ(screens[5][3], arena_row({{9, "O"}, {16, "0"}}));
  EXPECT_EQ(mon_perso.posx, 9);
  EXPECT_EQ(ennemi.posx, 16);
  EXPECT_EQ(mon_perso.health, 40);
  EXPECT_EQ(ennemi.health, 70);
  EXPECT_EQ(mon_perso.position, debout);
}

}  // namespace
