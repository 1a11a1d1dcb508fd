// The window in a versus match, under SDL's dummy video driver: one keyboard
// read by the versus table, the first pad playing player 1 and the second
// player 2 (hot-plugged as ever), and both players' keys in the F1 strip, in
// each language.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/keymap.h"
#include "console/lcd_image.h"
#include "console/window/window.h"
#include "tests/catalogues.h"
#include "tests/window/dummy_window.h"

namespace {

namespace kc = console::keycode;
using console::Key;

using testing_support::push_key;
using testing_support::push_text;

// A key as "player:code", an arrow's code after a '>'.
std::string shown(const Key& k) { return std::to_string(k.player) + ":" + (k.extended ? ">" : "") + std::to_string(k.code); }

class VersusWindow : public testing_support::DummyWindow {
 protected:
  void TearDown() override {
    for (SDL_Joystick* s : sticks)
      if (s) SDL_JoystickClose(s);
    window.reset();
  }
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (int look = 0; look < 3; ++look)
      while (window->key_waiting()) out.push_back(shown(window->read_key()));
    return out;
  }
  // Plugs in one more virtual pad; its number among those plugged in.
  std::size_t plug_in() {
    sticks.push_back(testing_support::plug_in_pad());
    keys();  // announced and opened
    return sticks.size() - 1;
  }
  void unplug(std::size_t pad) {
    testing_support::unplug_pad(sticks[pad]);
    sticks[pad] = nullptr;
    keys();
  }
  std::vector<std::string> press(std::size_t pad, SDL_GameControllerButton b) {
    SDL_JoystickSetVirtualButton(sticks[pad], b, SDL_PRESSED);
    window->key_waiting();
    SDL_JoystickSetVirtualButton(sticks[pad], b, SDL_RELEASED);
    return keys();
  }
  std::vector<SDL_Joystick*> sticks;
};

using Keys = std::vector<std::string>;

TEST_F(VersusWindow, OneKeyboardGivesEachHandItsPlayersKeys) {
  open();
  window->players(2);
  push_text("sfrtde");
  EXPECT_EQ(keys(), (Keys{"1:>75", "1:>77", "1:29", "1:58", "1:70", "1:94"}));
  push_text("jlIOKu");
  EXPECT_EQ(keys(), (Keys{"2:>75", "2:>77", "2:29", "2:58", "2:70", "2:94"}));
  push_key(SDLK_LEFT);
  push_key(SDLK_RETURN);
  push_key(SDLK_ESCAPE);
  push_text("pcx");
  EXPECT_EQ(keys(), (Keys{"2:>75", "1:28", "1:1", "1:64", "1:99", "1:120"}));
  // Back to one player: the keys of a game against the computer.
  window->players(1);
  push_text("oj");
  push_key(SDLK_LEFT);
  EXPECT_EQ(keys(), (Keys{"1:58", "1:106", "1:>75"}));
}

// Each player has a keyboard buffer's worth: 15 of player 1's flood wait,
// the rest dropped, and player 2's key typed behind it still waits.
TEST_F(VersusWindow, OnePlayersFloodDropsNoneOfTheOthersKeys) {
  open();
  window->players(2);
  push_text((std::string(20, 's') + "j").c_str());
  Keys want(15, "1:>75");
  want.push_back("2:>75");
  EXPECT_EQ(keys(), want);
}

TEST_F(VersusWindow, TheFirstPadPlaysPlayerOneTheSecondPlayerTwoAsTheyComeAndGo) {
  open();
  window->players(2);
  const std::size_t first = plug_in(), second = plug_in();
  EXPECT_EQ(press(first, SDL_CONTROLLER_BUTTON_A), Keys{"1:29"});
  EXPECT_EQ(press(second, SDL_CONTROLLER_BUTTON_B), Keys{"2:58"});
  EXPECT_EQ(press(second, SDL_CONTROLLER_BUTTON_DPAD_LEFT), Keys{"2:>75"});
  // A third pad plays nobody.
  const std::size_t third = plug_in();
  EXPECT_EQ(press(third, SDL_CONTROLLER_BUTTON_A), Keys{});
  // The first unplugged, a pad plugged in takes its place.
  unplug(first);
  const std::size_t fourth = plug_in();
  EXPECT_EQ(press(fourth, SDL_CONTROLLER_BUTTON_X), Keys{"1:70"});
  EXPECT_EQ(press(second, SDL_CONTROLLER_BUTTON_Y), Keys{"2:94"});
  // Against the computer every pad plays player 1.
  window->players(1);
  EXPECT_EQ(press(second, SDL_CONTROLLER_BUTTON_A), Keys{"1:29"});
  EXPECT_EQ(press(third, SDL_CONTROLLER_BUTTON_START), Keys{"1:28"});
}

// The strip's picture at 1 x as plain PBM, below the LCD and its gap.
std::string strip_pbm(const std::vector<std::uint32_t>& shown, int w, int h, int s) {
  const int top = 64 + 4, height = h / s - top;
  std::string out = "P1\n128 " + std::to_string(height) + '\n';
  for (int y = top; y < top + height; ++y) {
    for (int x = 0; x < 128; ++x)
      out += shown[static_cast<std::size_t>(y * s) * w + x * s] == console::lcd_dark_rgb ? '1' : '0';
    out += '\n';
  }
  return out;
}

TEST_F(VersusWindow, TheF1StripNamesBothPlayersKeysAndTheWindowGrowsByItsRows) {
  // In the game's own French and in English, each strip its golden picture:
  // a row more for each player's strikes and one for the keys they share, in
  // room the window's own keys wrap into differently in each language.
  const struct {
    const char* language;
    int rows_more;
    const char* golden;
  } languages[] = {{"fr", 3, "window_keys_versus.pbm"}, {"en", 4, "window_keys_versus_en.pbm"}};
  std::vector<std::string> wrote;
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    const testing_support::InLanguage in_language(l.language);
    open();
    push_key(SDLK_F1);
    window->key_waiting();
    console::Display blank;
    int w = 0, h = 0;
    window->draw_and_read(blank, w, h);
    const int one_player = h;
    window->players(2);
    const std::vector<std::uint32_t> shown = window->draw_and_read(blank, w, h);
    EXPECT_EQ(window->scale(), 4) << "the LCD keeps its scale";
    // Each player's rows open with whose keys they are; the arrows are player
    // 2's, and the window's own keys no longer call them the way to move.
    const std::vector<std::string> rows = window->strip_text();
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0], "P1=O s/f:<-/-> r:CTRL");
    EXPECT_EQ(rows[1], "t:OPTN d:VARS e:^");
    EXPECT_EQ(rows[2], "P2=0 j/l/arrows:<-/->");
    const std::string all = testing::PrintToString(rows);
    EXPECT_EQ(all.find(std::string(l.language) == "fr" ? "fleches:bouger" : "arrows:move"), std::string::npos) << all;
    EXPECT_EQ(h - one_player, l.rows_more * 8 * 4) << l.rows_more << " rows more";
    const std::string path = std::string(GRONAK_SOURCE_DIR) + "/tests/lcd/" + l.golden;
    const std::string got = strip_pbm(shown, w, h, 4);
    if (std::getenv("GRONAK_WRITE_GOLDENS")) {
      std::ofstream(path) << got;
      wrote.push_back(path);
    } else {
      std::ifstream in(path);
      std::stringstream want;
      want << in.rdbuf();
      EXPECT_EQ(got, want.str()) << "the strip differs from " << path;
    }
    window.reset();
  }
  if (!wrote.empty()) GTEST_SKIP() << "wrote " << testing::PrintToString(wrote) << " instead of comparing with them";
}

}  // namespace
