// The main menu, the exit screen and the program's start-up state.
#include <gtest/gtest.h>

#include "console/console.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "shell/shell.h"
#include "tests/support.h"

namespace {

using testing_support::Game;

// Drives the menu with scripted keys and reads the outcome from its return value and the text
// screen. Keys are queued before the call. An exe or esc makes the menu return a choice from 1 to
// 4, while a script that runs out throws console::ScriptEnded and leaves the screen as the last
// key made it, which is how the marker can be examined mid-menu. Loops that need a clean script
// install a new Headless for each case. The last two tests check the fighters' shared globals
// instead of the screen.
class Menu : public Game {
 protected:
  // The row of the █ marker, read off the screen; 0 when none is shown.
  int marker_row() const {
    int found = 0;
    for (int y = 1; y <= 8; ++y)
      for (int x = 1; x <= 21; ++x)
        if (console::display().text.at(x, y) == 219) {
          EXPECT_EQ(x, 3);
          // The scan runs from the top and an EXPECT does not stop it, so with two markers the
          // lower row is returned after the failure is recorded.
          EXPECT_EQ(found, 0) << "two markers";
          found = y;
        }
    return found;
  }
};

std::string with_marker(std::string row) {
  // Index 2 is column 3: strings count from 0, the screen from 1.
  row[2] = static_cast<char>(219);
  return row;
}

TEST_F(Menu, ShowsTheSevenRowsWithTheMarkerOnFight) {
  // An ignored key makes the menu wait a second time, so the first and last screens can both be
  // compared with the same rows.
  term.key('x');
  EXPECT_THROW(shell::menu_principal(), console::ScriptEnded);
  const std::vector<std::string> expected = {
      "////// GRONAK ///////", "******* v1.0 ********", with_marker("*   Fight !         X"),
      "*   Aide            |", "*   Credits         |", "*   Quitter         X",
      "*********************", std::string(21, ' ')};
  EXPECT_EQ(screen_rows(), expected);
  // The first screen the player saw, before any key, is the same.
  EXPECT_EQ(testing_support::rows_of(term.frames().front().display), expected);
}

TEST_F(Menu, OffersToResumeWhileAGameIsInProgress) {
  for (int level : {1, 7, 20}) {
    // A level other than 0 means a game is in progress, which changes the text of row 3.
    fight::level = level;
    term.esc();
    shell::menu_principal();
    EXPECT_EQ(row(3), with_marker("*   Retour au jeu   X")) << level;
  }
}

TEST_F(Menu, ArrowsMoveTheMarkerAndWrapAround) {
  struct Case {
    std::vector<char> moves;  // 'u' up, 'd' down, other: a key the menu ignores
    int row;
  };
  // The marker lives on rows 3 to 6. Four downs go 4, 5, 6 and back to 3; one up from row 3 lands
  // on 6.
  const Case cases[] = {
      {{}, 3},
      {{'d'}, 4},
      {{'d', 'd', 'd'}, 6},
      {{'d', 'd', 'd', 'd'}, 3},
      {{'u'}, 6},
      {{'u', 'u'}, 5},
      {{'d', 'u'}, 3},
      {{'d', 'x'}, 4},
      {{'d', 'd', 'L'}, 5},
  };
  for (const Case& c : cases) {
    fight::restore_program_start();
    console::Headless t;
    console::install(t);
    for (char m : c.moves) {
      if (m == 'u')
        t.up();
      else if (m == 'd')
        t.down();
      else
        t.key(m);
    }
    EXPECT_THROW(shell::menu_principal(), console::ScriptEnded);
    EXPECT_EQ(marker_row(), c.row) << std::string(c.moves.begin(), c.moves.end());
    // The cell the marker left is a blank again.
    for (int y = 3; y <= 6; ++y)
      if (y != c.row) {
        EXPECT_EQ(console::display().text.at(3, y), ' ');
      }
  }
}

TEST_F(Menu, ExeTakesTheMarkedLineAndEscQuits) {
  struct Case {
    int downs;
    int key;
    int choice;
  };
  // Key 28 takes the marked line, so four downs wrap round to choice 1. Key 1 gives 4 wherever the
  // marker stands, as with two downs.
  const Case cases[] = {{0, 28, 1}, {1, 28, 2}, {2, 28, 3}, {3, 28, 4}, {4, 28, 1}, {0, 1, 4}, {2, 1, 4}};
  for (const Case& c : cases) {
    console::Headless t;
    console::install(t);
    for (int i = 0; i < c.downs; ++i) t.down();
    t.key(c.key);
    EXPECT_EQ(shell::menu_principal(), c.choice) << c.downs << " " << c.key;
  }
}

TEST_F(Menu, KeysTheMenuDoesNotKnowChangeNothing) {
  term.keys({29, 58, 64, 70, 94, 0x48 + 1, ' '}).extended(75).extended(77).exe();
  // Choice 1 needs the marker still on the first line when exe comes; one step down would give 2.
  EXPECT_EQ(shell::menu_principal(), 1);
}

TEST_F(Menu, TheExitScreenKeepsTheWidthOfEveryRow) {
  term.key('z');
  shell::end();
  EXPECT_TRUE(term.script_done());  // one key, of any kind, ends it
  const auto rows = testing_support::rows_of(term.frames().back().display);
  EXPECT_EQ(rows[0], " GRONAK version 1.00 ");
  EXPECT_EQ(rows[2], "     QEV studios     ");
  EXPECT_EQ(rows[3], std::string(21, ' '));
  EXPECT_EQ(rows[7], std::string(21, ' '));
  // The rows the studio writes: a rights notice with a year, an address
  // split over two rows, a messaging number with a handle in parentheses.
  EXPECT_NE(rows[1].find("(c) 2003 QEV studios"), std::string::npos);
  EXPECT_EQ(rows[4].substr(0, 7), "E-mail:");
  EXPECT_EQ(rows[5].substr(0, 8), std::string(8, ' '));
  // The @ must be the last visible character of the fifth row, so the address breaks right after
  // it. Joining the rows keeps the fifth row's indexes unchanged.
  EXPECT_EQ((rows[4] + rows[5]).find("@"), rows[4].find_last_not_of(' '));
  EXPECT_NE(rows[5].find("example.com"), std::string::npos);
  EXPECT_EQ(rows[6].back(), ')');
  EXPECT_NE(rows[6].find('('), std::string::npos);
  // The seventh row is left out because its closing parenthesis fills column 21.
  for (int y : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(rows[y - 1].back(), ' ') << "row " << y << " ends in its newline";
  EXPECT_EQ(console::display().text.cursor_y(), 8);
  EXPECT_EQ(console::display().text.cursor_x(), 1);
}

TEST_F(Menu, QuitterAndEscBothEndTheProgramThroughTheExitScreen) {
  for (bool by_esc : {false, true}) {
    fight::level = by_esc ? 3 : 0;  // a game in progress is simply dropped
    // Three waits take keys in this order: intro, menu, exit screen. A missing key would end the
    // script early, and a spare one would fail script_done().
    console::Headless t;
    console::install(t);
    t.key(' ');  // the intro's wait
    if (by_esc)
      t.esc();
    else
      t.up().exe();
    t.key('!');  // the exit screen's key
    shell::main();
    EXPECT_TRUE(t.script_done());
    EXPECT_EQ(console::display().text.row(1), " GRONAK version 1.00 ");
  }
}

TEST_F(Menu, BothFightersStandReadyRightAfterStartUp) {
  using namespace fight;
  struct Expect {
    // A reference, so the checks read the global fighters themselves.
    const personnage& p;
    type_perso type;
    int posx, puissance;
  };
  for (const Expect& e : {Expect{mon_perso, moi, 2, 1}, Expect{ennemi, adv, 20, 2}}) {
    EXPECT_EQ(e.p.type, e.type);
    EXPECT_EQ(e.p.posx, e.posx);
    EXPECT_EQ(e.p.puissance, e.puissance);
    EXPECT_EQ(e.p.health, 100);
    EXPECT_EQ(e.p.lives, 3);
    EXPECT_EQ(e.p.action, inactif);
    EXPECT_EQ(e.p.param, 1);
    EXPECT_EQ(e.p.position, debout);
    EXPECT_EQ(e.p.coup_spe, 1);
  }
  EXPECT_EQ(level, 0);
  EXPECT_EQ(temp, 150);
  EXPECT_EQ(vitesse_du_jeu, 6);
  EXPECT_EQ(tempo_hit, 10000);
  EXPECT_EQ(tempo_KO, 65535u);
  EXPECT_EQ(coeff_touche, 80);
  EXPECT_EQ(coeff_attaque, 10);
}

TEST_F(Menu, TheStartOfBoutStateKeepsLivesAndPower) {
  using namespace fight;
  // Position 9 and power 4. The values set here differ from the starting ones, so a field that is
  // not reset shows up, while lives 2 and powers 4 and 6 must survive.
  mon_perso = {moi, 9, 4};
  mon_perso.lives = 2;
  mon_perso.health = -3;
  mon_perso.coup_spe = 6;
  mon_perso.position = tete;
  mon_perso.action = fuite;
  ennemi.posx = 5;
  ennemi.param = 3;
  ennemi.puissance = 6;
  start_of_bout();
  EXPECT_EQ(mon_perso.posx, 2);
  EXPECT_EQ(mon_perso.health, 100);
  EXPECT_EQ(mon_perso.coup_spe, 1);
  EXPECT_EQ(mon_perso.position, debout);
  EXPECT_EQ(mon_perso.action, inactif);
  EXPECT_EQ(mon_perso.lives, 2);
  EXPECT_EQ(mon_perso.puissance, 4);
  EXPECT_EQ(ennemi.posx, 20);
  EXPECT_EQ(ennemi.param, 1);
  EXPECT_EQ(ennemi.puissance, 6);
}

}  // namespace
