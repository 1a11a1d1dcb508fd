// A versus match on one machine: player 2 drives `ennemi` with player 1's
// moves and rules, mirrored (steps, strikes, combinations); bouts until one
// player has won two, each opened by its screen with the score, the last
// closed by the winner's; [ESC] keeps the match for "Retour au jeu".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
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

class Versus : public fight_testing::VersusGame {
 public:
  // One tick in which `player`'s poll finds `code`, the other's nothing:
  // player 1 is polled first in a tick, player 2 second.
  Versus& press(int player, int code, bool extended = false) {
    if (player == 2) term.idle(1);
    if (extended) term.extended(code, player);
    if (!extended) term.key(code, player);
    if (player == 1) term.idle(1);
    return *this;
  }
  // Ticks in which neither player's poll finds a key.
  Versus& ticks(int n) {
    term.idle(2 * n);
    return *this;
  }
};

// The arena as the other side sees it: column c at 22 - c, and each glyph as
// the fighter facing the other way draws it.
std::string mirrored(const std::string& row) {
  static const std::map<char, char> facing = {{'O', '0'}, {'0', 'O'},  {')', '['},
                                              {'[', ')'}, {'/', '\\'}, {'\\', '/'}};
  std::string out(row.rbegin(), row.rend());
  for (char& c : out)
    if (const auto it = facing.find(c); it != facing.end()) c = it->second;
  return out;
}

std::vector<std::string> arena_of(const std::vector<std::string>& screen) { return {screen.begin() + 2, screen.begin() + 6}; }
std::vector<std::string> mirrored(const std::vector<std::string>& arena) {
  std::vector<std::string> out;
  for (const std::string& r : arena) out.push_back(mirrored(r));
  return out;
}

// Player 1 strikes from column 10, player 2 from the mirror column 12; the
// one struck stands `distance` columns away.
TEST_F(Versus, EachStrikeOfPlayerTwoAtEachDistanceLandsMissesOrIsOutOfReachAsPlayerOnesMirrored) {
  struct Case {
    type_position pose;
    int distance;
    int draw;           // random(100): the roll is one more
    bool lands;
    type_position after;
    int combination;    // the striker's state after it
    std::size_t pauses; // of a strike's length
  };
  const Case cases[] = {
      {tete, 2, 0, true, debout, 2, 1},        {tete, 2, 79, false, tete, 1, 0},
      {tete, 3, 0, false, debout, 1, 1},       {poing, 2, 78, true, debout, 11, 1},
      {poing, 2, 79, false, poing, 1, 0},      {poing, 4, 0, false, debout, 1, 1},
      {pied, 2, 0, true, debout, 1, 1},        {pied, 3, 50, false, debout, 1, 1},
      {pied_tete, 2, 10, true, debout, 1, 1},  {pied_tete, 2, 99, false, pied_tete, 1, 0},
      {pied_tete, 3, 99, false, debout, 1, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> arenas[2];
    for (const int player : {1, 2}) {
      restart();
      personnage& striker = player == 1 ? mon_perso : ennemi;
      personnage& struck = player == 1 ? ennemi : mon_perso;
      striker.posx = player == 1 ? 10 : 12;
      struck.posx = player == 1 ? 10 + c.distance : 12 - c.distance;
      striker.position = c.pose;
      ennemi.puissance = mon_perso.puissance;  // as each bout's screen sets it
      next_draws({c.draw, 42});
      striker.affKraTK();
      const std::string what = "player " + std::to_string(player) + " pose " + std::to_string(c.pose) +
                               " at " + std::to_string(c.distance) + " draw " + std::to_string(c.draw);
      EXPECT_EQ(struck.health, c.lands ? 99 : 100) << what;
      EXPECT_EQ(striker.position, c.after) << what;
      EXPECT_EQ(striker.coup_spe, c.combination) << what;
      EXPECT_EQ(struck.position, debout) << what;
      EXPECT_EQ(console::random(100), 42) << what << ": one number per strike";
      for (const auto& screen : pause_screens(strike_pause)) arenas[player - 1].push_back(arena_of(screen));
      ASSERT_EQ(arenas[player - 1].size(), c.pauses) << what;
    }
    for (std::size_t i = 0; i < c.pauses; ++i)
      EXPECT_EQ(arenas[1][i], mirrored(arenas[0][i])) << "pose " << c.pose << " at " << c.distance;
  }
  // The health of the one struck is shown on its own side.
  restart();
  next_draws({0});
  console::cls();
  setscreen();
  ennemi.posx = 12;
  mon_perso.posx = 10;
  ennemi.position = poing;
  ennemi.puissance = mon_perso.puissance;
  ennemi.affKraTK();
  EXPECT_EQ(row(2), " 99  <<Health>>  100 ");
}

TEST_F(Versus, PlayerTwosStepsMirrorPlayerOnesAndNeverComeCloserThanTwoColumns) {
  // Player 2's arrows: left towards player 1, right back; player 1's too are
  // the mirror of these. `mirror` cases are player 1's, from columns 22 - c.
  struct Case {
    int player_2;
    int player_1;
    bool right;
    int column;
    type_action action;
  };
  const Case cases[] = {
      {21, 2, true, 21, fuite},   {17, 2, true, 18, fuite},    {5, 2, false, 4, inactif},
      {5, 3, false, 5, inactif},  {6, 3, false, 5, inactif},   {20, 2, false, 19, inactif},
      // At the other's wall only the gap stops a step: no column of safety.
      {4, 1, false, 3, inactif},  {3, 1, false, 3, inactif},   {5, 1, false, 4, inactif},
  };
  for (const Case& c : cases) {
    for (const int player : {1, 2}) {
      restart();
      personnage& self = player == 2 ? ennemi : mon_perso;
      personnage& other = player == 2 ? mon_perso : ennemi;
      self.posx = player == 2 ? c.player_2 : 22 - c.player_2;
      other.posx = player == 2 ? c.player_1 : 22 - c.player_1;
      self.coup_spe = 3;
      self.position = poing;
      const bool right = player == 2 ? c.right : !c.right;
      term.key('x');
      press(player, right ? kc::right : kc::left, true).ticks(1);
      press(1, kc::esc);
      play();
      const std::string what = "player " + std::to_string(player) + " at " + std::to_string(self.posx) +
                               (right ? " right" : " left");
      EXPECT_EQ(self.posx, player == 2 ? c.column : 22 - c.column) << what;
      EXPECT_EQ(self.action, c.action) << what;
      EXPECT_EQ(self.coup_spe, 1) << what << ": a step ends a combination";
      EXPECT_EQ(self.position, debout) << what;
      EXPECT_EQ(other.posx, player == 2 ? c.player_1 : 22 - c.player_1) << what;
    }
  }
}

// A fighter backed against their own wall is reached as anywhere else:
// player 2 steps back to column 21, player 1 comes to 19 and lands a punch;
// mirrored, player 1 at column 1 and player 2 at 3.
TEST_F(Versus, AFighterAtTheirOwnWallIsReachedAndStruckByTheOther) {
  for (const int striker_player : {1, 2}) {
    restart();
    coeff_touche = 101;
    ennemi.puissance = mon_perso.puissance;
    personnage& striker = striker_player == 1 ? mon_perso : ennemi;
    personnage& struck = striker_player == 1 ? ennemi : mon_perso;
    const int towards = striker_player == 1 ? kc::right : kc::left;
    const int back = striker_player == 1 ? kc::right : kc::left;  // the struck one's way back
    striker.posx = striker_player == 1 ? 17 : 5;
    term.key('x');
    press(striker_player == 1 ? 2 : 1, back, true);
    for (int i = 0; i < 3; ++i) press(striker_player, towards, true);
    press(striker_player, kc::optn).ticks(2);
    press(1, kc::esc);
    play();
    const std::string what = "player " + std::to_string(striker_player) + " striking";
    ASSERT_FALSE(ran_out) << what;
    EXPECT_EQ(struck.posx, striker_player == 1 ? 21 : 1) << what;
    EXPECT_EQ(striker.posx, striker_player == 1 ? 19 : 3) << what;
    EXPECT_EQ(struck.health, 99) << what;
  }
}

// Both players' keys act on their own fighter in the same tick: player 1's
// poll first, then player 2's, each reading only its own keys. Both strike
// as hard, with player 1's strength.
TEST_F(Versus, EachPlayersKeysActOnTheirOwnFighterEvenWhenTheOtherPressedFirst) {
  term.key('x');
  term.key(kc::optn, 2).key(kc::vars, 1);  // player 2's key typed first
  ticks(1);
  press(1, kc::esc);
  play();
  ASSERT_FALSE(ran_out);
  // Both strikes were thrown out of reach (columns 2 and 20): one pause each,
  // each showing both fighters in their poses, whoever struck (player 1's
  // pause showed no player 2).
  const auto shown = pause_screens(strike_pause);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0][3], " O" + std::string(16, ' ') + "_0 ") << "player 1's kick, resolved first";
  EXPECT_EQ(shown[0][4], " )_" + std::string(16, ' ') + "[ ") << "player 1's kick, resolved first";
  EXPECT_EQ(shown[1][3], " O" + std::string(16, ' ') + "_0 ") << "player 2's punch";
  EXPECT_EQ(shown[1][4], " )_" + std::string(16, ' ') + "[ ") << "player 2's punch";
  EXPECT_EQ(mon_perso.position, debout);
  EXPECT_EQ(ennemi.position, debout);
  // Withdrawn, the strikes leave nothing behind on the next tick.
  const auto ticks = pause_screens(std::chrono::milliseconds(30));
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.back()[3], " O" + std::string(17, ' ') + "0 ");
  EXPECT_EQ(ticks.back()[4], " )" + std::string(17, ' ') + "[ ");
  EXPECT_EQ(ennemi.puissance, mon_perso.puissance);
}

// Player 1 at 6 and player 2 at 8 play one combination; player 2 at 16 and
// player 1 at 14 play it mirrored. Every strike lands, and so does the
// completing strike once more in the move's first redraw.
TEST_F(Versus, PlayerTwosCombinationsSetOffTheSpecialMovesTowardsPlayerOne) {
  struct Case {
    const char* keys;
    std::vector<int> codes;
    int thrown_to;  // player 2 thrown by player 1
    int health;
  };
  const Case cases[] = {
      {"[CTRL][CTRL][CTRL]", {kc::ctrl, kc::ctrl, kc::ctrl}, 9, 94},
      {"[CTRL][OPTN][VARS]", {kc::ctrl, kc::optn, kc::vars}, 21, 93},
      {"[CTRL][OPTN][^]", {kc::ctrl, kc::optn, kc::caret}, 14, 92},
      {"[OPTN][OPTN][^]", {kc::optn, kc::optn, kc::caret}, 21, 91},
  };
  for (const Case& c : cases) {
    for (const int player : {1, 2}) {
      restart();
      coeff_touche = 101;
      personnage& striker = player == 1 ? mon_perso : ennemi;
      personnage& victim = player == 1 ? ennemi : mon_perso;
      striker.posx = player == 1 ? 6 : 16;
      victim.posx = player == 1 ? 8 : 14;
      term.key('x');
      for (const int code : c.codes) press(player, code).ticks(2);
      press(1, kc::esc);
      play();
      const std::string what = std::string(c.keys) + " by player " + std::to_string(player);
      ASSERT_FALSE(ran_out) << what;
      EXPECT_EQ(victim.posx, player == 1 ? c.thrown_to : 22 - c.thrown_to) << what;
      EXPECT_EQ(victim.health, c.health) << what;
      EXPECT_EQ(striker.coup_spe, 1) << what;
      EXPECT_EQ(striker.health, 100) << what;
    }
  }
}

// A knock-out draws the arena anew once it has played, for either striker:
// every tick's screen after it shows each fighter once and no star, where its
// stars stayed a tick and, when it ended the bout, the victim stood twice
// (",O00" over ") [[") on the screen a paused playback or a GIF holds.
TEST_F(Versus, AKnockOutLeavesOneOfEachFighterAndNoStarsWhetherItEndsTheBoutOrNot) {
  const std::chrono::milliseconds tick(30);
  // The three strikes land; the move's first redraw rolls the completing
  // strike again and lands it, or misses and its second redraw lands it (the
  // victim then drawn where it stood before it flies a column).
  const std::vector<bool> rolls[] = {{true, true, true, true}, {true, true, true, false, true}};
  for (const int health : {100, 3}) {
    for (const auto& lands : rolls) {
      for (const int player : {1, 2}) {
        restart();
        console::Settings settings;
        settings.versus = true;
        settings.seed = testing_support::seed_where(term, [&] {
          for (const bool l : lands)
            if ((console::random(100) + 1 < coeff_touche) != l) return false;
          return true;
        });
        console::install(term, settings);
        personnage& striker = player == 1 ? mon_perso : ennemi;
        personnage& victim = player == 1 ? ennemi : mon_perso;
        striker.posx = player == 1 ? 6 : 16;
        victim.posx = player == 1 ? 8 : 14;
        victim.health = health;
        term.key('x');
        for (int i = 0; i < 3; ++i) press(player, kc::ctrl).ticks(2);
        if (health == 3) term.exe().exe();  // the prompt, then the next bout's screen
        press(1, kc::esc);
        play();
        const std::string what = "player " + std::to_string(player) + (health == 3 ? ", the bout's end" : "") +
                                 (lands.size() == 5 ? ", a redraw missing" : "");
        ASSERT_FALSE(ran_out) << what;
        if (health == 100) {
          EXPECT_EQ(victim.posx, player == 1 ? 9 : 13) << what;
        }
        // A tick's wait is what is left of its 30 ms: none after a pause.
        std::vector<std::vector<std::string>> ticks;
        for (const auto& f : term.frames())
          if (f.kind == console::Headless::Frame::Pause && f.length <= tick)
            ticks.push_back(testing_support::rows_of(f.display));
        ASSERT_GE(ticks.size(), 6u) << what;
        for (const auto& s : ticks) {
          const std::string arena = s[2] + s[3] + s[4] + s[5];
          EXPECT_EQ(std::count(s[3].begin(), s[3].end(), 'O'), 1) << what << ": " << s[3];
          EXPECT_EQ(std::count(s[3].begin(), s[3].end(), '0'), 1) << what << ": " << s[3];
          EXPECT_EQ(std::count(s[4].begin(), s[4].end(), '['), 1) << what << ": " << s[4];
          EXPECT_EQ(arena.find('*'), std::string::npos) << what << ": " << s[3] << "|" << s[4] << "|" << s[5];
        }
      }
    }
  }
}

// A whole match, every strike landing: player 1's punches from column 2 at
// player 2 stepped to column 4, or player 2's at player 1; a hundred of them
// win a bout.
class VersusMatch : public Versus {
 protected:
  void SetUp() override {
    Versus::SetUp();
    coeff_touche = 101;
  }
  void bout_won_by(int player) {
    exe();  // the bout's screen
    for (int i = 0; i < 16; ++i) press(2, kc::left, true);
    for (int i = 0; i < 100; ++i) press(player, kc::optn);
    ticks(1);
    term.exe();  // the prompt that ends the bout
  }
  void exe() { term.exe(); }
};

TEST_F(VersusMatch, BoutsUntilOnePlayerHasWonTwoEachOpenedByItsNumberAndTheScore) {
  struct Case {
    std::vector<int> winners;
    std::vector<std::string> bout_screens;  // rows 1 and 4 of each
    std::vector<std::string> winner_screen;
  };
  const Case cases[] = {
      {{2, 1, 2},
       {"      Manche : 1     ", "    Score : 0 - 0    ", "      Manche : 2     ", "    Score : 0 - 1    ",
        "      Manche : 3     ", "    Score : 1 - 1    "},
       {"  JOUEUR 2 GAGNE !   ", blank_row, "    Score : 1 - 2    ", blank_row, "C'etait serre, mais  ",
        "le perdant paye les  ", "croissants !         ", blank_row}},
      {{1, 1},
       {"      Manche : 1     ", "    Score : 0 - 0    ", "      Manche : 2     ", "    Score : 1 - 0    "},
       {"  JOUEUR 1 GAGNE !   ", blank_row, "    Score : 2 - 0    ", blank_row, "Deux manches a zero, ",
        "sans appel !         ", blank_row, blank_row}},
  };
  for (const Case& c : cases) {
    restart();
    for (const int w : c.winners) bout_won_by(w);
    term.key('x');  // the winner's screen
    play();
    ASSERT_FALSE(ran_out);
    std::vector<std::string> bouts;
    std::vector<std::string> last;
    for (const auto& s : key_wait_screens()) {
      if (s[0].find("Manche :") != std::string::npos) bouts.insert(bouts.end(), {s[0], s[3]});
      last = s;
    }
    EXPECT_EQ(bouts, c.bout_screens);
    EXPECT_EQ(last, c.winner_screen);
    // The match is over: nothing to resume, the score back to nothing.
    EXPECT_EQ(level, 0);
    EXPECT_EQ(manches[moi], 0);
    EXPECT_EQ(manches[adv], 0);
    EXPECT_EQ(mon_perso.health, 100);
    EXPECT_EQ(mon_perso.lives, 3) << "a versus match costs no life";
  }
}

// The end of each bout says who took it, above the prompt.
TEST_F(VersusMatch, TheFightScreenNamesTheBoutAndTheEndOfABoutSaysWhoTookItAndWaitsForExe) {
  bout_won_by(2);
  bout_won_by(1);
  exe();
  term.esc();
  play();
  ASSERT_FALSE(ran_out);
  std::vector<std::string> banners;
  std::vector<std::vector<std::string>> prompts;
  for (const auto& s : key_wait_screens()) {
    if (s[0].rfind("***** Manche", 0) == 0 && (banners.empty() || banners.back() != s[0])) banners.push_back(s[0]);
    if (s[4] == " Appuyez sur [EXE] ! " && (prompts.empty() || prompts.back() != s)) prompts.push_back(s);
  }
  EXPECT_EQ(banners,
            (std::vector<std::string>{"***** Manche 1 ***** ", "***** Manche 2 ***** ", "***** Manche 3 ***** "}));
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0][1], " 0   <<Health>>  100 ") << "player 1 down, shown on the left";
  EXPECT_EQ(prompts[0][2], " Manche au JOUEUR 2  ");
  EXPECT_EQ(prompts[1][1], " 100 <<Health>>  0   ");
  EXPECT_EQ(prompts[1][2], " Manche au JOUEUR 1  ");
  for (const auto& p : prompts) {
    EXPECT_EQ(p[3], blank_row);
    EXPECT_EQ(p[5], blank_row);
  }
}

TEST_F(VersusMatch, EscKeepsTheMatchAndRetourAuJeuResumesItAtTheSameBoutAndScore) {
  bout_won_by(1);
  exe();
  press(2, kc::left, true);
  press(2, kc::esc);
  play();
  ASSERT_FALSE(ran_out);
  EXPECT_EQ(level, 1) << "the menu offers Retour au jeu";
  EXPECT_EQ(manches[moi], 1);
  EXPECT_EQ(ennemi.posx, 19);

  term.clear_frames();
  term.key('x');
  press(1, kc::esc);
  play();
  const auto screens = key_wait_screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0][0], "      Manche : 2     ");
  EXPECT_EQ(screens[0][3], "    Score : 1 - 0    ");
  EXPECT_EQ(ennemi.posx, 19);
}

}  // namespace
