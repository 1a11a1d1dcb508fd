// The panic screen: three calculations hide the fight until any key.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/keymap.h"
#include "fight/personnage.h"
#include "shell/shell.h"
#include "tests/support.h"

namespace {

// The keys queued on the fixture's terminal are what the panic screen and the game read, in that
// order.
class Panic : public testing_support::Game {};

// One byte each, so that every expected row still counts 21 characters.
const std::string times(1, static_cast<char>(192));
const std::string root(1, static_cast<char>(203));

TEST_F(Panic, ShowsThreeCalculationsUntilAnyKeyWhichItTakes) {
  // A letter, ESC and F6 stand for the kinds of key that might have been treated differently.
  for (int code : {int{'a'}, console::keycode::esc, console::keycode::f6}) {
    // Begins afresh for each key, so nothing drawn or typed in the last round counts in this one.
    SetUp();
    term.clear_frames();
    // Fills the bottom row, which must come out blank: the screen is cleared, not just written
    // over.
    console::locate(1, 8, "ZZZZZZZZZZZZZZZZZZZZZ");
    // The first key ends the panic screen; the second must still be waiting for the game
    // afterwards.
    term.key(code).key('z');
    shell::pause();
    ASSERT_EQ(term.frames().size(), 1u);
    EXPECT_EQ(testing_support::rows_of(term.frames()[0].display),
              (std::vector<std::string>{"256" + times + "98               ", "                25088",
                                        "Ans" + times + "9                ", "               225792",
                                        root + "3+3                 ", "            4.7320508",
                                        std::string(21, ' '), std::string(21, ' ')}))
        << "key " << code;
    EXPECT_EQ(console::display().text.cursor_y(), 7);
    EXPECT_EQ(console::waitkey(), 'z') << "one key ends it, key " << code;
  }
}

TEST_F(Panic, LeavesTheFightersAsTheyWere) {
  // Unusual values, a negative health among them, so that a fighter being reset or corrected would
  // show.
  fight::mon_perso.posx = 7;
  fight::mon_perso.position = fight::poing;
  fight::mon_perso.coup_spe = 11;
  fight::ennemi.health = -2;
  fight::ennemi.action = fight::fuite;
  fight::ennemi.param = 2;
  // Copies taken before the pause, to be compared field by field with the fighters after it.
  const fight::personnage player = fight::mon_perso, opponent = fight::ennemi;
  // Without a key queued the pause would have nothing to end it.
  term.key('k');
  shell::pause();
  for (const auto& [was, is] : {std::pair{player, fight::mon_perso}, std::pair{opponent, fight::ennemi}}) {
    EXPECT_EQ(is.posx, was.posx);
    EXPECT_EQ(is.param, was.param);
    EXPECT_EQ(is.coup_spe, was.coup_spe);
    EXPECT_EQ(is.health, was.health);
    EXPECT_EQ(is.lives, was.lives);
    EXPECT_EQ(is.puissance, was.puissance);
    EXPECT_EQ(is.action, was.action);
    EXPECT_EQ(is.position, was.position);
  }
}

}  // namespace
