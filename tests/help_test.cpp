// The help: its menu, its two pages of commands and four of special moves.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "fight/fight.h"
#include "shell/shell.h"
#include "tests/support.h"

namespace {

using testing_support::Game;
using Rows = std::vector<std::string>;

const std::string blank_row(21, ' ');

Rows screen_of(std::vector<std::string> seven) {
  seven.push_back(blank_row);
  return seven;
}

const Rows help_menu = screen_of({"////// GRONAK ///////", "******* Aide ********",
                                  "*   Commandes       X", "*   Coups speciaux  |",
                                  "*   Retour          |", "*                   X",
                                  "*********************"});
const Rows commands_1 = screen_of({"////// GRONAK ///////", "***** Commandes *****",
                                   "*[DRTE] Deplacement X", "*[GCHE] Deplacement |",
                                   "*[CTRL] Coup de tete|", "*[OPTN] Poing       v",
                                   "*********************"});
const Rows commands_2 = screen_of({"////// GRONAK ///////", "***** Commandes *****",
                                   "*[VARS] Coup de pied^", "*[^] Pied a la tete |",
                                   "*[ESC] Menu princ.  |", "*[F6] Touche paniqueX",
                                   "*********************"});
const Rows moves_1 = screen_of({"////// GRONAK ///////", "** Coups speciaux ***",
                                "*[CTRL][CTRL][CTRL] X", "*L'ennemi est K.O.  |",
                                "*Force : 2          |", "*                   v",
                                "*********************"});
const Rows moves_2 = screen_of({"////// GRONAK ///////", "** Coups speciaux ***",
                                "*[CTRL][OPTN][VARS] ^", "*L'ennemi est ejecte|",
                                "*Force : 3          |", "*                   v",
                                "*********************"});
const Rows moves_3 = screen_of({"////// GRONAK ///////", "** Coups speciaux ***",
                                "*[CTRL][OPTN][^]    ^", "*L'ennemi vole      |",
                                "*Force : 4          |", "*                   v",
                                "*********************"});
const Rows moves_4 = screen_of({"////// GRONAK ///////", "** Coups speciaux ***",
                                "*[OPTN][OPTN][^]    ^", "*L'ennemi           |",
                                "*tourbillonne       |", "*Force : 5          X",
                                "*********************"});

// The help menu with the block marker in column 3 of `row`.
Rows help_menu_marked(int row) {
  Rows r = help_menu;
  r[row - 1][2] = static_cast<char>(219);
  return r;
}

// Keys written as letters: u d l r arrows, x [EXE], e [ESC], c [CTRL],
// 6 [F6], anything else that plain character.
void press(console::Headless& term, const std::string& keys) {
  for (char k : keys) {
    switch (k) {
      case 'u': term.up(); break;
      case 'd': term.down(); break;
      case 'l': term.left(); break;
      case 'r': term.right(); break;
      case 'x': term.exe(); break;
      case 'e': term.esc(); break;
      case 'c': term.key(29); break;
      case '6': term.key(64); break;
      default: term.key(k); break;
    }
  }
}

struct Walk {
  const char* what;
  const char* keys;
  Rows screen;  // where the walk ends, still inside the help
};

// A failing walk names itself and its keys; the screen is in the failure.
void PrintTo(const Walk& w, std::ostream* os) { *os << w.what << " (keys \"" << w.keys << "\")"; }

class HelpWalk : public Game, public ::testing::WithParamInterface<Walk> {};

TEST_P(HelpWalk, EndsOnTheExpectedScreen) {
  const Walk& w = GetParam();
  press(term, w.keys);
  // Still inside the help: it waits for one more key.
  EXPECT_THROW(shell::help(), console::ScriptEnded);
  EXPECT_TRUE(term.script_done());
  EXPECT_EQ(screen_rows(), w.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Help, HelpWalk,
    ::testing::Values(
        Walk{"opens on the menu with the marker on Commandes", "", help_menu_marked(3)},
        Walk{"down moves the marker to Coups speciaux", "d", help_menu_marked(4)},
        Walk{"down from Retour wraps to Commandes", "ddd", help_menu_marked(3)},
        Walk{"up from Commandes wraps to Retour", "u", help_menu_marked(5)},
        Walk{"up twice from Commandes lands on Coups speciaux", "uu", help_menu_marked(4)},
        Walk{"sideways, fight keys and letters leave the marker", "dlrc6k", help_menu_marked(4)},
        Walk{"EXE on Commandes opens its first page", "x", commands_1},
        Walk{"down turns to the second commands page", "xd", commands_2},
        Walk{"down on the last commands page changes nothing", "xddd", commands_2},
        Walk{"up on the first commands page changes nothing", "xuu", commands_1},
        Walk{"up turns back a page", "xdu", commands_1},
        Walk{"EXE, sideways and letters are ignored on a page", "xdxlrck6", commands_2},
        Walk{"EXE on Coups speciaux opens its first page", "dx", moves_1},
        Walk{"second special move", "dxd", moves_2},
        Walk{"third special move", "dxdd", moves_3},
        Walk{"fourth special move", "dxddd", moves_4},
        Walk{"down on the fourth special move changes nothing", "dxddddd", moves_4},
        Walk{"up on the first special move changes nothing", "dxu", moves_1},
        Walk{"up walks back through the special moves", "dxddduu", moves_2},
        Walk{"ESC from a page redraws the menu, marker on Commandes", "dxdde", help_menu_marked(3)},
        Walk{"the fresh menu counts from Commandes again", "dxedd", help_menu_marked(5)},
        Walk{"the commands and the special moves follow one another", "xdedxddd", moves_4}),
    [](const ::testing::TestParamInfo<Walk>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// In a versus match the commands pages name each player's keys under J1 and
// J2, where the calculator's keys alone told neither player what to press;
// the special moves' pages are both players'.
TEST_F(Game, InAVersusMatchTheCommandsPagesNameEachPlayersKeys) {
  fight::set_versus(true);
  const Rows versus_1 = screen_of({"////// GRONAK ///////", "*** Commandes J1 J2 *",
                                   "*[DRTE] Droite f  l X", "*[GCHE] Gauche s  j |",
                                   "*[CTRL] Tete   r  i |", "*[OPTN] Poing  t  o v",
                                   "*********************"});
  const Rows versus_2 = screen_of({"////// GRONAK ///////", "*** Commandes J1 J2 *",
                                   "*[VARS] Pied   d  k ^", "*[^] Pied-tete e  u |",
                                   "*[ESC] Menu     Esc |", "*[F6] Panique    p  X",
                                   "*********************"});
  press(term, "xdudedx");
  EXPECT_THROW(shell::help(), console::ScriptEnded);
  std::vector<Rows> seen;
  for (const auto& f : term.frames())
    if (f.kind == console::Headless::Frame::KeyWait) seen.push_back(testing_support::rows_of(f.display));
  fight::set_versus(false);
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[1], versus_1);
  EXPECT_EQ(seen[2], versus_2);
  EXPECT_EQ(seen[3], versus_1);
  EXPECT_EQ(seen[4], versus_2);
  EXPECT_EQ(seen[7], moves_1);
}

using HelpLeaves = Game;

TEST_F(HelpLeaves, OnEscapeOrRetourAndTakesNoFurtherKey) {
  for (const char* keys : {"e", "ddx", "ux", "xee", "dxdddee", "dddux"}) {
    press(term, keys);
    term.key('z');  // must still be waiting afterwards
    shell::help();
    EXPECT_EQ(term.keys_left(), 1u) << keys;
    term.clear_frames();
    // Consume the sentinel so the next walk starts from an empty script.
    console::waitkey();
  }
}

TEST_F(HelpLeaves, ArrowsRedrawTheMarkerAndBlankItsOldCell) {
  term.down().down();
  EXPECT_THROW(shell::help(), console::ScriptEnded);
  // The screen seen at each key wait: marker on row 3, 4, then 5, never two.
  std::vector<Rows> seen;
  for (const auto& f : term.frames())
    if (f.kind == console::Headless::Frame::KeyWait) seen.push_back(testing_support::rows_of(f.display));
  EXPECT_EQ(seen, (std::vector<Rows>{help_menu_marked(3), help_menu_marked(4), help_menu_marked(5)}));
}

TEST_F(HelpLeaves, AideFromTheMainMenuComesBackAfterTwoEscapes) {
  // Intro, "Aide", a page, back to the help menu, back to the main menu, then
  // "Quitter" through [ESC] and the exit screen's key.
  term.exe().down().exe().exe().esc().esc().esc().exe();
  shell::main();
  std::vector<Rows> text_waits;
  for (const auto& f : term.frames())
    if (f.kind == console::Headless::Frame::KeyWait && !f.display.showing_bitmap)
      text_waits.push_back(testing_support::rows_of(f.display));
  ASSERT_EQ(text_waits.size(), 7u);
  EXPECT_EQ(text_waits[2], help_menu_marked(3));
  EXPECT_EQ(text_waits[3], commands_1);
  EXPECT_EQ(text_waits[4], help_menu_marked(3));
  // Back on the main menu, marker on its first line.
  EXPECT_EQ(text_waits[5][0], "////// GRONAK ///////");
  EXPECT_EQ(text_waits[5][1], "******* v1.0 ********");
  EXPECT_EQ(text_waits[5][2][2], static_cast<char>(219));
}

}  // namespace
