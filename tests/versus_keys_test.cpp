// Two players' keys: the one table that tells whose a keyboard's key is in a
// versus match (and leaves a game against the computer's keys as they were),
// the terminal's reading of it and its legend, and the reads that take each
// player's own keys whatever the other pressed first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless/headless.h"
#include "console/input.h"
#include "console/keymap.h"
#include "console/terminal/terminal_keys.h"
#include "console/terminal/terminal_render.h"
#include "console/recording/state_store.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "shell/session.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

using console::Key;
namespace kc = console::keycode;

struct Want {
  int code;
  bool extended;
  int player;
};

void expect_key(const Key& got, const Want& want, const std::string& what) {
  EXPECT_EQ(got.code, want.code) << what;
  EXPECT_EQ(got.extended, want.extended) << what;
  EXPECT_EQ(got.player, want.player) << what;
}

TEST(VersusKeys, OneKeyboardGivesEachHandItsPlayersKeys) {
  struct Case {
    int ch;
    Want against_computer, versus;
  };
  const Case cases[] = {
      // Player 1, left hand: steps s f, strikes r t d e.
      {'s', {'s', false, 1}, {kc::left, true, 1}},     {'f', {'f', false, 1}, {kc::right, true, 1}},
      {'r', {'r', false, 1}, {kc::ctrl, false, 1}},    {'t', {'t', false, 1}, {kc::optn, false, 1}},
      {'d', {'d', false, 1}, {kc::vars, false, 1}},    {'e', {'e', false, 1}, {kc::caret, false, 1}},
      // Player 2, right hand: steps j l, strikes i o k u; o and u as ever.
      {'j', {'j', false, 1}, {kc::left, true, 2}},     {'l', {'l', false, 1}, {kc::right, true, 2}},
      {'i', {'i', false, 1}, {kc::ctrl, false, 2}},    {'o', {kc::optn, false, 1}, {kc::optn, false, 2}},
      {'k', {'k', false, 1}, {kc::vars, false, 2}},    {'u', {kc::caret, false, 1}, {kc::caret, false, 2}},
      // Shift or Caps Lock changes nothing: 'K' is no left arrow, 'F' no kick.
      {'K', {'K', false, 1}, {kc::vars, false, 2}},    {'F', {kc::vars, false, 1}, {kc::right, true, 1}},
      {'S', {'S', false, 1}, {kc::left, true, 1}},     {'O', {kc::optn, false, 1}, {kc::optn, false, 2}},
      // Shared: Enter, Esc, the panic key.
      {'\r', {kc::exe, false, 1}, {kc::exe, false, 1}}, {27, {kc::esc, false, 1}, {kc::esc, false, 1}},
      {'p', {kc::f6, false, 1}, {kc::f6, false, 1}},
      // c and v are a game against the computer's only; any other key is its code.
      {'c', {kc::ctrl, false, 1}, {'c', false, 1}},    {'v', {kc::vars, false, 1}, {'v', false, 1}},
      {'x', {'x', false, 1}, {'x', false, 1}},
  };
  for (const Case& c : cases) {
    const std::string what(1, static_cast<char>(c.ch));
    expect_key(console::key_for_char(c.ch, 1), c.against_computer, what + " against the computer");
    expect_key(console::key_for_char(c.ch, 2), c.versus, what + " in a versus match");
    // The terminal reads them so.
    expect_key(*console::term::key_for_character(static_cast<unsigned long>(c.ch), 2), c.versus, what + " typed");
  }
  // The arrows are player 2's in a versus match, player 1's otherwise.
  expect_key(*console::term::key_for_function(KEY_LEFT, 2), {kc::left, true, 2}, "left arrow");
  expect_key(*console::term::key_for_function(KEY_RIGHT, 1), {kc::right, true, 1}, "right arrow");
  expect_key(*console::term::key_for_function(KEY_F(6), 2), {kc::f6, false, 1}, "F6");
}

TEST(VersusKeys, TheTerminalsLegendGivesEachPlayerALineWhereItFits) {
  using console::term::Keys;
  // Each player's line says whose keys follow, and player 2's names the
  // arrow keys, where "O:s/f" read as the key O giving s and f.
  const std::string p1 = "P1=O s/f:<-/-> r:CTRL t:OPTN d:VARS e:^", p2 = "P2=0 j/l/arrows:<-/-> i:CTRL o:OPTN k:VARS u:^",
                    both = "p:F6 Enter:EXE Esc:ESC";
  struct Case {
    Keys keys;
    int width, rows;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {Keys::calculator, 200, 5, {p1, p2, both}},
      {Keys::calculator, 47, 3, {p1, p2, both}},
      {Keys::calculator, 30, 6, {"P1=O s/f:<-/-> r:CTRL t:OPTN", "d:VARS e:^", "P2=0 j/l/arrows:<-/-> i:CTRL",
                                 "o:OPTN k:VARS u:^", both}},
      // In a game the session's keys follow the shared ones, where they fit.
      {Keys::game, 80, 3, {p1, p2, both + " F2:sauver F3:revenir F4:charger"}},
      {Keys::game, 47, 4, {p1, p2, both + " F2:sauver F3:revenir", "F4:charger"}},
      {Keys::game, 47, 3, {p1, p2, both}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(console::term::legend_lines(c.width, c.rows, c.keys, 2), c.lines) << c.width << "x" << c.rows;
}

// Player 2's keys typed ahead of player 1's wait for player 2's polls, and
// player 1 still reads its own at once.
TEST(VersusKeys, EachPlayersPollAndReadTakeOnlyTheirOwnKeys) {
  console::Headless term;
  term.key(kc::optn, 2).extended(kc::left, 2).key(kc::ctrl, 1).key(kc::exe, 2);
  console::LiveInput input(term, std::nullopt, true);
  EXPECT_TRUE(input.key_waiting());
  EXPECT_EQ(input.read_raw_of(1), kc::ctrl);
  EXPECT_FALSE(input.key_waiting()) << "player 1 has no other key";
  EXPECT_TRUE(input.key_waiting_2());
  EXPECT_EQ(input.read_raw_of(2), kc::optn);
  EXPECT_TRUE(input.key_waiting_2());
  EXPECT_EQ(input.read_raw_of(2), 0);
  EXPECT_EQ(input.read_raw_of(2), kc::left);
  // A blocking read takes either player's next key.
  EXPECT_EQ(input.read_raw(), kc::exe);
  EXPECT_EQ(input.last_player(), 2);

  // Against the computer every key is player 1's, in the order typed.
  console::Headless one;
  one.key(kc::optn, 1).key(kc::vars, 1);
  console::LiveInput single(one, std::nullopt, false);
  EXPECT_FALSE(single.key_waiting_2());
  EXPECT_TRUE(single.key_waiting());
  EXPECT_EQ(single.read_raw_of(1), kc::optn);
  EXPECT_EQ(single.read_raw(), kc::vars);
}

// Each player has a keyboard buffer's worth of keys: a key of player 2's
// typed behind more than 15 of player 1's waits for player 2's poll, where
// it was dropped behind them. The oldest 15 of a flood are kept, as a full
// buffer keeps them, the rest dropped.
TEST(VersusKeys, KeysTakenAheadForThePollsAreAKeyboardBufferOfEachPlayers) {
  console::Headless term;
  for (int i = 0; i < 20; ++i) term.key('a' + i, 2);
  term.key(kc::esc, 1);
  console::LiveInput input(term, std::nullopt, true);
  EXPECT_TRUE(input.key_waiting()) << "player 1's key behind 20 of player 2's";
  EXPECT_EQ(input.read_raw_of(1), kc::esc);
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(input.key_waiting_2());
    EXPECT_EQ(input.read_raw_of(2), 'a' + i);
  }
  EXPECT_FALSE(input.key_waiting_2()) << "the five beyond the buffer were dropped";
}

// Through the session, in a bout: player 1 floods while the game pauses
// (the intro's pictures), player 2 steps after the flood.
TEST(VersusKeys, OnePlayersFloodDropsNoneOfTheOthersKeys) {
  console::MemoryStore store;
  console::Headless term;
  term.keys_in_pauses = true;
  term.key('x').key(kc::exe).key('x');  // the intro, Fight !, the bout's screen
  for (int i = 0; i < 20; ++i) term.extended(kc::left, 1);  // to the edge, then nothing
  term.extended(kc::left, 2).idle(1000);
  term.polls_after_end_limit = 0;
  shell::Session::Options o;
  o.settings.seed = 7;
  o.store = &store;
  o.versus = true;
  shell::Session session(term, o);
  session.continue_from({});
  EXPECT_THROW(session.run(), console::ScriptEnded);
  session.finish();
  const std::string text = session.text();
  EXPECT_NE(text.find("seed 7\nkey 0\nkey 75\nkey2 0\nkey2 75\n"), std::string::npos)
      << "player 2's step is read in the bout's first tick: " << text;
  EXPECT_EQ(fight::ennemi.posx, 19);
  EXPECT_EQ(fight::mon_perso.posx, 1);
}

}  // namespace
