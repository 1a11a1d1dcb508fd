// Drawing the fighters and the player's strikes: the glyphs of every pose
// drawn over what the arena holds, the reach and the roll, the re-roll while
// in reach, the withdrawal out of reach, and the health shown as "0".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keymap.h"
#include "tests/fight_support_test.h"

namespace {

using namespace fight;
using fight_testing::blank_row;
using fight_testing::padded;
using fight_testing::strike_pause;
namespace kc = console::keycode;

// Most tests here set a pose and call affKraTK once, which for the player both draws the fighter
// and settles the strike: it lands, stays up for another roll or is withdrawn. Two tests go
// through play() with scripted keys instead, to see the same strike across ticks and screen
// redraws. Both kinds depend on random numbers queued beforehand in the order they are drawn, and
// on screens captured at each pause or key wait, since a hit frame is gone by the time the call
// returns.
class Strikes : public fight_testing::FightGame {};

// As wide as the arena; unlike spaces, dots reveal a cell that drawing has erased.
const std::string dots(21, '.');

// Returns a changed copy, so calls can be nested to place several fighters, the outer text going
// on top. An empty text leaves the row as it was, which the poses that draw nothing rely on.
std::string over(std::string row, int x, const std::string& text) {
  row.replace(static_cast<std::size_t>(x - 1), text.size(), text);
  return row;
}

TEST_F(Strikes, EveryPoseIsDrawnOverTheArenaWithoutErasingIt) {
  struct Piece {
    // Leftmost column of the text: the opponent's strikes reach left, so theirs starts at 9
    // although it stands at 10.
    int x;
    const char* text;
  };
  struct Case {
    type_perso side;
    // An int rather than the enum, so that the table can also hold the bare number 7, which must
    // draw nothing.
    int pose;
    Piece rows[3];
  };
  // The player at column 5, the opponent at column 10.
  const Case cases[] = {
      {moi, debout, {{5, "O"}, {5, ")"}, {5, "M"}}},
      {moi, pied, {{5, "O"}, {5, ")_"}, {5, "I"}}},
      {moi, poing, {{5, "O_"}, {5, ")"}, {5, "M"}}},
      {moi, tete, {{5, ",O"}, {5, ")"}, {5, "M"}}},
      {moi, pied_tete, {{5, "O"}, {5, ")/"}, {5, "I"}}},
      {moi, hit, {{5, "*"}, {5, "*"}, {5, "*"}}},
      {moi, obelix, {{5, ""}, {5, ""}, {5, ""}}},
      {moi, 7, {{5, ""}, {5, ""}, {5, ""}}},
      {adv, debout, {{10, "0"}, {10, "["}, {10, "M"}}},
      {adv, pied, {{10, "0"}, {9, "_["}, {10, "I"}}},
      {adv, poing, {{9, "_0"}, {10, "["}, {10, "M"}}},
      {adv, tete, {{9, "0,"}, {10, "["}, {10, "M"}}},
      {adv, pied_tete, {{10, "0"}, {9, "\\["}, {10, "I"}}},
      {adv, hit, {{10, "*"}, {10, "*"}, {10, "*"}}},
      {adv, obelix, {{10, ""}, {10, ""}, {10, ""}}},
  };
  for (const Case& c : cases) {
    restart();
    mon_perso.posx = 5;
    // Keeps the player's strikes from landing, as a hit would draw the opponent too. The strike is
    // withdrawn within the call, yet its glyphs are still there to check: withdrawal changes the
    // pose and leaves the redraw to a later call.
    ennemi.posx = c.side == moi ? 21 : 10;  // out of the player's reach
    // Rows 4 to 6 hold the fighters; row 3 is filled as well to show that nothing is drawn above
    // them.
    for (int y = 3; y <= 6; ++y) console::locate(1, y, dots.c_str());
    personnage& f = c.side == moi ? mon_perso : ennemi;
    f.position = static_cast<type_position>(c.pose);
    f.affKraTK();
    const std::string what = (c.side == moi ? "player pose " : "opponent pose ") + std::to_string(c.pose);
    EXPECT_EQ(row(3), dots) << what;
    for (int r = 0; r < 3; ++r) EXPECT_EQ(row(4 + r), over(dots, c.rows[r].x, c.rows[r].text)) << what;
  }
}

TEST_F(Strikes, APlayerStrikeLandsOnARollBelowCoeffToucheWithTheOpponentAtMostTwoColumnsAway) {
  struct Case {
    int player;
    int opponent;
    int coeff;
    int draw;  // random(100): the roll is one more
    bool lands;
    // poing means the strike is still up and will be rolled again; debout means it landed or was
    // withdrawn.
    type_position after;
  };
  const Case cases[] = {
      {18, 20, 80, 78, true, debout},    // roll 79
      {18, 20, 80, 79, false, poing},    // roll 80: in reach, rolled again later
      {19, 21, 80, 0, true, debout},
      {17, 20, 80, 0, false, debout},    // three columns: withdrawn
      {1, 4, 80, 0, false, debout},
      {18, 20, 1, 0, false, poing},      // roll 1 is not below 1
      {18, 20, 101, 99, true, debout},   // roll 100 is below 101
  };
  for (const Case& c : cases) {
    restart();
    coeff_touche = c.coeff;
    mon_perso.posx = c.player;
    ennemi.posx = c.opponent;
    mon_perso.position = poing;
    // The number is drawn even out of reach, where it can't matter: the rows at three columns
    // queue a 0, miss, and still find 42 next.
    next_draws({c.draw, 42});
    mon_perso.affKraTK();
    const std::string what = std::to_string(c.player) + "/" + std::to_string(c.opponent) + " coeff " +
                             std::to_string(c.coeff) + " draw " + std::to_string(c.draw);
    EXPECT_EQ(ennemi.health, c.lands ? 99 : 100) << what;
    EXPECT_EQ(mon_perso.position, c.after) << what;
    EXPECT_EQ(console::random(100), 42) << what << ": one number per strike";
    const auto pauses = pause_screens(strike_pause);
    const bool in_reach = c.opponent - c.player <= 2;
    // A miss in reach doesn't pause, whereas a hit and a withdrawal each hold the screen for one
    // strike pause.
    ASSERT_EQ(pauses.size(), (c.lands || !in_reach) ? 1u : 0u) << what;
    if (c.lands) {
      EXPECT_EQ(pauses[0][3], over(over(blank_row, c.player, "O_"), c.opponent, "*")) << what;
    }
    if (!in_reach) {
      // Only the player has been drawn at this point, so the opponent is absent from the frame.
      EXPECT_EQ(pauses[0][3], over(blank_row, c.player, "O_")) << what;
    }
  }
}

TEST_F(Strikes, ALandedStrikeShowsTheOpponentHitThenLowersItsHealthOnTheDisplay) {
  next_draws({0});
  console::cls();
  // Row 2 must show the old health before the strike, or the captured frame couldn't prove that
  // the damage comes later.
  setscreen();
  mon_perso.posx = 18;
  ennemi.posx = 20;
  // A strike pose and a running combination, both of which being hit must undo.
  ennemi.position = pied;
  ennemi.coup_spe = 3;
  mon_perso.position = tete;
  mon_perso.affKraTK();

  const auto pauses = pause_screens(strike_pause);
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0][1], " 100 <<Health>>  100 ") << "the damage comes after the pause";
  EXPECT_EQ(pauses[0][3], over(over(blank_row, 18, ",O"), 20, "*"));
  EXPECT_EQ(row(2), " 100 <<Health>>  99  ");
  EXPECT_EQ(row(4), over(over(blank_row, 18, ",O"), 20, "0"));
  EXPECT_EQ(row(5), over(over(blank_row, 18, ")"), 20, "["));
  EXPECT_EQ(ennemi.position, debout);
  EXPECT_EQ(ennemi.coup_spe, 1);
  EXPECT_EQ(mon_perso.coup_spe, 2) << "the head-butt opened a combination";
}

TEST_F(Strikes, AHealthBelowZeroShowsAsZeroWhileTheStoredValueStaysNegative) {
  next_draws({0});
  console::cls();
  ennemi.health = 3;
  setscreen();
  mon_perso.puissance = 5;
  mon_perso.posx = 18;
  ennemi.posx = 20;
  mon_perso.position = poing;
  mon_perso.affKraTK();
  EXPECT_EQ(ennemi.health, -2);
  EXPECT_EQ(row(2), " 100 <<Health>>  0   ");
}

TEST_F(Strikes, AStrikeInReachIsRolledAgainOnEveryTickUntilItLands) {
  freeze_opponent();
  mon_perso.posx = 18;
  ennemi.posx = 20;
  // The opponent's roll, then the strike's rolls: 80 misses, 79 lands.
  bout_draws({-1, 79, 78});
  // The first key leaves the level screen and the second throws the punch; the idle ticks give it
  // time to miss once and land once.
  term.key('x').key(kc::optn).idle(2).esc();
  play();
  ASSERT_FALSE(ran_out);
  EXPECT_EQ(ennemi.health, 99);
  EXPECT_EQ(mon_perso.position, debout);
  const auto ticks = pause_screens(std::chrono::milliseconds(30));
  // The tick on which the punch lands runs late by the strike pause and may have no wait of its
  // own, so only a minimum is checked. Index 0 is the tick before the punch, index 1 the one where
  // it missed.
  ASSERT_GE(ticks.size(), 2u);
  EXPECT_EQ(ticks[1][3], over(over(blank_row, 18, "O_"), 20, "0")) << "the missed punch stays up";
}

TEST_F(Strikes, APunchTakingTheHealthBelowZeroShowsMinusTwoWhenF6RedrawsTheScreenInTheSameTick) {
  freeze_opponent();
  mon_perso.posx = 18;
  ennemi.posx = 20;
  ennemi.health = 3;
  mon_perso.puissance = 5;
  bout_draws({-1, 0});
  // The waits are the level screen, the first tick, the tick where the punch has landed, the
  // screen opened by [F6], which 'k' closes, and the final prompt. No key is left for the prompt,
  // so the script runs out there.
  term.key('x').key(kc::optn).key(kc::f6).key('k');
  play();
  EXPECT_TRUE(ran_out) << "the bout ends on the [EXE] prompt";
  EXPECT_EQ(ennemi.health, -2);
  const auto screens = key_wait_screens();
  ASSERT_EQ(screens.size(), 5u);
  EXPECT_EQ(screens[2][1], " 100 <<Health>>  0   ") << "the display update holds it at 0";
  EXPECT_EQ(screens[4][1], " 100 <<Health>>  -2  ") << "the fight screen redrawn after [F6]";
  EXPECT_EQ(screens[4][4], " Appuyez sur [EXE] ! ");
}

TEST_F(Strikes, AStrikeThatCompletesACombinationPlaysTheSpecialMoveBeforeTheHit) {
  mon_perso.posx = 18;
  ennemi.posx = 20;
  mon_perso.coup_spe = 6;  // two head-butts landed
  mon_perso.position = tete;
  // The third head-butt lands; the redraws inside the knock-out miss.
  next_draws({0, 99, 99});
  mon_perso.affKraTK();
  EXPECT_EQ(ennemi.posx, 21) << "the knock-out throws it back one column";
  // Two points go to the special move and one to the head-butt itself, leaving 97.
  EXPECT_EQ(ennemi.health, 100 - 2 - 1);
  EXPECT_EQ(mon_perso.coup_spe, 1);
  EXPECT_EQ(mon_perso.position, debout);
  // The hit frame comes last, at the column the move left the opponent at,
  // followed by the withdrawal of the now out-of-reach strike.
  const auto hits = pause_screens(strike_pause);
  // Guards the index below, which would wrap around with fewer than two pauses.
  ASSERT_GE(hits.size(), 2u);
  // Second from the end, because the throw to 21 leaves three columns from 18 and the withdrawal
  // adds the last pause.
  EXPECT_EQ(hits[hits.size() - 2][3], over(over(blank_row, 18, ",O"), 21, "*"));
}

}  // namespace
