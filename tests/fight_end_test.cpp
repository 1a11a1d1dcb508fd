// The end of a bout and of a game: the [EXE] prompt, the won and lost
// screens with their comments, levels and lives, game over and champion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keymap.h"
#include "tests/fight_support_test.h"

namespace {

using namespace fight;
using fight_testing::blank_row;
using fight_testing::padded;
namespace kc = console::keycode;

// Checks what follows a bout once a fighter is down: the prompt, the result screen with its
// comment, the change of level or lives, and the two end screens. Most tests set the global
// fighters and level, queue keys and let close_bout run fin_jeu alone; the last three go through
// play() to see how the game carries on. Keys must be queued first, because each wait takes one
// from the script, and the screen shown at each wait is what gets compared.
class EndOfBout : public fight_testing::FightGame {
 protected:
  // The fight screen as the bout left it, then fin_jeu with its comment
  // drawn from `rnd`.
  void close_bout(int win_lose, int rnd) {
    // Only the first number is meant for the comment. The 42 behind it is a marker: if it is still
    // the next draw afterwards, fin_jeu drew exactly once.
    next_draws({rnd, 42});
    console::cls();
    setscreen();
    try {
      fin_jeu(win_lose);
    } catch (const console::ScriptEnded&) {
      // A script that runs dry means fin_jeu asked for more keys than the test expected. Noting it
      // lets the test fail on its own assertion instead of on an exception.
      ran_out = true;
    }
  }
};

using Rows = std::vector<std::string>;

TEST_F(EndOfBout, OnlyExeGetsPastThePromptAndOneNumberIsDrawn) {
  level = 3;
  ennemi.health = -1;
  term.esc().key('a').key(kc::f6).left().key(kc::optn).exe().key('k');
  close_bout(1, 0);
  ASSERT_FALSE(ran_out);
  EXPECT_TRUE(term.script_done());
  const auto screens = key_wait_screens();
  // The six keys up to and including [EXE] are each read at the prompt, and 'k' is read at the
  // result screen, which makes seven.
  ASSERT_EQ(screens.size(), 7u);
  // The refused keys must leave the fight screen as it was, with no echo and no redraw. The
  // negative health is shown as it stands.
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(screens[i][0], padded("***** Level 3 *****")) << i;
    EXPECT_EQ(screens[i][1], " 100 <<Health>>  -1  ") << i;
    EXPECT_EQ(screens[i][2], blank_row) << i;
    EXPECT_EQ(screens[i][4], " Appuyez sur [EXE] ! ") << i;
    EXPECT_EQ(screens[i][6], "ZZZZZZZZZZZZZZZZZZZZZ") << i;
  }
  EXPECT_EQ(screens[6][0], "       GAGNE !       ");
  EXPECT_EQ(console::random(100), 42);
}

TEST_F(EndOfBout, TheCommentFollowsTheRollInFiveBandsOfTwenty) {
  struct Case {
    int win_lose;
    int rnd;
    Rows rows;
  };
  const std::string won = "       GAGNE !       ", lost = "       PERDU !       ", b = blank_row;
  // The rolls sit on the edges of the bands: 19 and 20 part the first two, 59 ends the third, 79
  // ends the fourth and 80 opens the fifth. A roll of 59 therefore shows the third comment.
  const Case cases[] = {
      {1, 0, {won, b, b, padded("Ben dis donc,"), "j'vois meme plus les ", "morceaux !           ", b, b}},
      {1, 19, {won, b, b, padded("Ben dis donc,"), "j'vois meme plus les ", "morceaux !           ", b, b}},
      {1, 20, {won, b, b, "Ouh la, tape pas si  ", "fort, tu risques de  ", "l'abimer !           ", b, b}},
      {1, 59, {won, b, b, padded("Pas trop vite!"), padded("Gardes-en un peu"), "pour plus tard !     ", b, b}},
      {1, 79, {won, b, "Et une assiette de   ", "chair a pate, une !  ", b, b, b, b}},
      {1, 80, {won, b, "Du calme, c'est fini ", "ya plus que de la    ", "bouillie !           ", b, b, b}},
      {0, 19, {lost, b, b, padded("Ben alors,"), "t'a perdu la main ?  ", b, b, b}},
      {0, 20, {lost, b, b, "Mais... t'es nul !   ", "Meme ma grand-mere   ", "elle peut faire mieux", b, b}},
      {0, 40, {lost, b, b, "Et voila, je l'avais ", "dit:une calto, c'est ", "fait pour travailler!", b, b}},
      {0, 79, {lost, b, "T'as pas honte ?     ", "Mais cogne plus fort ", "bon sang !           ", b, b, b}},
      {0, 80,
       {lost, b, "Il faut t'entrainer  ", "plus.Je sais pas moi ", "essaye sur le        ", "proviseur !          ", b,
        b}},
      {0, 99,
       {lost, b, "Il faut t'entrainer  ", "plus.Je sais pas moi ", "essaye sur le        ", "proviseur !          ", b,
        b}},
  };
  for (const Case& c : cases) {
    // fin_jeu changes level, lives and fighters, so every case needs a fresh start. Level 3 with
    // lives to spare keeps the end screens away, leaving just the prompt and the result.
    restart();
    level = 3;
    (c.win_lose ? ennemi : mon_perso).health = 0;
    term.exe().key('k');
    close_bout(c.win_lose, c.rnd);
    const auto screens = key_wait_screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1], c.rows) << (c.win_lose ? "won, rnd " : "lost, rnd ") << c.rnd;
  }
}

TEST_F(EndOfBout, AWinRaisesTheLevelALossTakesALifeAndBothResetTheFighters) {
  for (int win_lose : {1, 0}) {
    restart();
    // The values here differ from those a reset gives, so a field the reset skipped would show up
    // in the checks below.
    level = 7;
    mon_perso.lives = 3;
    ennemi.puissance = 4;
    mon_perso.posx = 9;
    ennemi.posx = 11;
    (win_lose ? ennemi : mon_perso).health = -4;
    mon_perso.coup_spe = 12;
    ennemi.coup_spe = 3;
    ennemi.action = attaque;
    ennemi.param = 3;
    ennemi.position = pied;
    mon_perso.position = hit;
    mon_perso.action = fuite;
    term.exe().key('k');
    close_bout(win_lose, 10);
    // Only two keys were queued; a third wait would have emptied the script and set ran_out.
    ASSERT_FALSE(ran_out) << "no end screen waits for a third key";
    EXPECT_EQ(level, win_lose ? 8 : 7);
    EXPECT_EQ(mon_perso.lives, win_lose ? 3 : 2);
    for (const personnage* p : {&mon_perso, &ennemi}) {
      EXPECT_EQ(p->health, 100);
      EXPECT_EQ(p->coup_spe, 1);
      EXPECT_EQ(p->action, inactif);
      EXPECT_EQ(p->param, 1);
      EXPECT_EQ(p->position, debout);
    }
    EXPECT_EQ(mon_perso.posx, 2);
    EXPECT_EQ(ennemi.posx, 20);
    // The opponent's puissance is the exception to the reset: it was 4 before the bout's end and
    // stays 4.
    EXPECT_EQ(ennemi.puissance, 4);
    EXPECT_EQ(mon_perso.puissance, 1);
  }
}

TEST_F(EndOfBout, TheGameOverAndChampionScreensArePrintedOverTheResultScreen) {
  struct Case {
    const char* what;
    int win_lose, level, lives;
    // Counted from 1 like the screen's rows, hence the - 1 when it is used as an index.
    int result_row;
    const char* result;  // a row of the result screen, seen before the end screen
    Rows end_screen;
    int level_after, lives_after;
  };
  const Case cases[] = {
      {"the last life lost", 0, 6, 1, 6, "elle peut faire mieux",
       {"     GAME OVER       ", "Ben voila. T'es      ", "content de toi ?     ", "T'as TOUT FOIRE!     ",
        "Franchement...       ", "j'ai pitie !         ", blank_row, blank_row},
       -1, 3},
      {"the twentieth level won", 1, 20, 2, 1, "       GAGNE !       ",
       {"UN NOUVEAU CHAMPION !", "Oulala, mais t'es    ", "pas un minus, toi !  ", "C'est pas possible.Ca",
        "doit etre ta calto   ", "qui merde...         ", blank_row, blank_row},
       21, 2},
  };
  for (const Case& c : cases) {
    restart();
    level = c.level;
    mon_perso.lives = c.lives;
    (c.win_lose == 1 ? ennemi : mon_perso).health = 0;
    term.exe().key('k').key('k');
    // The roll fixes which comment comes up, so that the result row can be known beforehand: 20 on
    // a loss falls in the second band, whose last line stands on row 6.
    close_bout(c.win_lose, c.win_lose == 1 ? 0 : 20);
    ASSERT_FALSE(ran_out) << c.what;
    const auto screens = key_wait_screens();
    ASSERT_EQ(screens.size(), 3u) << c.what;
    EXPECT_EQ(screens[1][c.result_row - 1], c.result) << c.what;
    // All eight rows are compared, so nothing of the result screen may show through under the end
    // screen.
    EXPECT_EQ(screens[2], c.end_screen) << c.what;
    // fin_jeu leaves the level at -1 after a game over and at 21 after the last win. The tests
    // through play() below find it at 0 once the game has returned.
    EXPECT_EQ(level, c.level_after) << c.what;
    EXPECT_EQ(mon_perso.lives, c.lives_after) << c.what;
  }
}

TEST_F(EndOfBout, BothFightersDownCountsAsAWin) {
  level = 4;
  mon_perso.health = 0;
  ennemi.health = -3;
  // [EXE] passes the prompt, 'k' the result and 'x' the screen announcing level 5; [ESC] then
  // leaves the new bout.
  term.exe().key('k').key('x').esc();
  play();
  ASSERT_FALSE(ran_out);
  const auto screens = key_wait_screens();
  ASSERT_GE(screens.size(), 3u);
  EXPECT_EQ(screens[1][0], "       GAGNE !       ");
  EXPECT_EQ(screens[2][0], padded("      Level : 5"));
  EXPECT_EQ(screens[2][3], padded("      Vies : 3"));
  // The player's health is 0 as well, so the losing screen must not appear at any wait, and no
  // life may be taken.
  for (const auto& s : screens) EXPECT_NE(s[0], "       PERDU !       ");
  EXPECT_EQ(mon_perso.lives, 3);
}

TEST_F(EndOfBout, AfterAChampionshipFightReturnsToTheMenuWithTheLivesLeft) {
  level = 20;
  mon_perso.lives = 2;
  ennemi.health = 0;
  mon_perso.posx = 12;
  term.exe().key('k').key('k');
  play();
  ASSERT_FALSE(ran_out);
  EXPECT_EQ(level, 0);
  // Winning the championship does not refill the lives: the 2 left are kept, while health and
  // positions are reset as after any bout.
  EXPECT_EQ(mon_perso.lives, 2);
  EXPECT_EQ(mon_perso.posx, 2);
  EXPECT_EQ(ennemi.health, 100);
}

TEST_F(EndOfBout, AfterGameOverTheNextGameStartsAtLevelOneWithThreeLives) {
  level = 9;
  mon_perso.lives = 1;
  mon_perso.health = -3;
  term.exe().key('k').key('k');
  play();
  ASSERT_FALSE(ran_out);
  EXPECT_EQ(level, 0);
  // The lives are refilled when the game is lost, before another one is started.
  EXPECT_EQ(mon_perso.lives, 3);
  EXPECT_EQ(mon_perso.health, 100);

  // Without this, the screens of the lost game would be counted with those of the new one.
  term.clear_frames();
  term.key('x').esc();
  play();
  const auto screens = key_wait_screens();
  ASSERT_EQ(screens.size(), 2u);
  // Level 0 from the finished game makes play() begin again at level 1, and the opponent and game
  // speed are checked at their values for that level.
  EXPECT_EQ(screens[0][0], padded("      Level : 1"));
  EXPECT_EQ(screens[0][3], padded("      Vies : 3"));
  EXPECT_EQ(vitesse_du_jeu, 12);
  EXPECT_EQ(ennemi.puissance, 1);
}

}  // namespace
