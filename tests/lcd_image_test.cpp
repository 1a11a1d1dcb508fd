// The display as the LCD shows it: the text screen in our 6 x 8 font, the
// frame buffer while a picture is up. Whole screens are compared with golden
// pictures in tests/lcd/ (plain PBM, 1 a dark pixel: any image viewer opens
// them); single cells are spelled out below as '#' and '.'.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/font.h"
#include "console/keymap.h"
#include "console/lcd_image.h"
#include "fight/fight.h"
#include "shell/qevmovie/qevmovie.h"
#include "shell/shell.h"
#include "tests/fight_support_test.h"

namespace {

using console::LcdImage;
using console::render_lcd;

const std::string golden_dir = std::string(GRONAK_SOURCE_DIR) + "/tests/lcd/";

std::string to_pbm(const LcdImage& image) {
  std::ostringstream out;
  out << "P1\n" << console::lcd_width << ' ' << console::lcd_height << '\n';
  for (int y = 0; y < console::lcd_height; ++y) {
    for (int x = 0; x < console::lcd_width; ++x) out << (image.dark(x, y) ? '1' : '0');
    out << '\n';
  }
  return out.str();
}

// Rows of a rectangle of the image as text art.
std::vector<std::string> art(const LcdImage& image, int left, int top, int width, int height) {
  std::vector<std::string> out;
  for (int y = top; y < top + height; ++y) {
    std::string row;
    for (int x = left; x < left + width; ++x) row += image.dark(x, y) ? '#' : '.';
    out.push_back(row);
  }
  return out;
}

// Compares with tests/lcd/NAME.pbm. GRONAK_WRITE_GOLDENS=1 writes the file
// instead, after a change of look that is meant: look at it before committing.
void expect_golden(const LcdImage& image, const std::string& name) {
  const std::string path = golden_dir + name + ".pbm";
  if (std::getenv("GRONAK_WRITE_GOLDENS")) {
    std::ofstream(path) << to_pbm(image);
    GTEST_SKIP() << "wrote " << path << " instead of comparing with it";
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "no golden picture " << path;
  std::stringstream golden;
  golden << in.rdbuf();
  if (golden.str() == to_pbm(image)) return;
  // Show where it differs, as text art.
  std::istringstream rows(golden.str());
  std::string line;
  std::getline(rows, line);
  std::getline(rows, line);
  std::ostringstream diff;
  for (int y = 0; y < console::lcd_height && std::getline(rows, line); ++y) {
    std::string got;
    for (int x = 0; x < console::lcd_width; ++x) got += image.dark(x, y) ? '#' : '.';
    std::string want;
    for (char c : line) want += c == '1' ? '#' : '.';
    if (got != want) diff << "row " << y << "\n  want " << want << "\n  got  " << got << '\n';
  }
  ADD_FAILURE() << name << " differs from " << path << ":\n" << diff.str();
}

class LcdScreens : public fight_testing::FightGame {
 protected:
  // The display at the last key wait.
  console::Display last_key_wait() const {
    for (auto f = term.frames().rbegin(); f != term.frames().rend(); ++f)
      if (f->kind == console::Headless::Frame::KeyWait) return f->display;
    ADD_FAILURE() << "no key wait";
    return {};
  }
};

TEST_F(LcdScreens, MainMenuWithItsMarker) {
  term.key('x');
  EXPECT_THROW(shell::menu_principal(), console::ScriptEnded);
  const LcdImage image = render_lcd(last_key_wait());
  expect_golden(image, "menu");
  // The marker, column 3 of row 3, is the glyph's whole 5 x 7 block.
  EXPECT_EQ(art(image, 12, 16, 6, 8),
            (std::vector<std::string>{"#####.", "#####.", "#####.", "#####.", "#####.", "#####.", "#####.",
                                      "......"}));
}

TEST_F(LcdScreens, FightScreenWithBothFighters) {
  bout_draws({0});
  term.key('x').esc();
  play();
  const auto& frames = term.frames();
  ASSERT_GE(frames.size(), 2u);
  // The fight screen the player waits on, after the level screen.
  std::vector<console::Display> waits;
  for (const auto& f : frames)
    if (f.kind == console::Headless::Frame::KeyWait) waits.push_back(f.display);
  ASSERT_EQ(waits.size(), 2u);
  const LcdImage image = render_lcd(waits[1]);
  expect_golden(image, "fight");
  // The player's head, an "O" at column 2 of row 4.
  EXPECT_EQ(art(image, 6, 24, 6, 8),
            (std::vector<std::string>{".###..", "#...#.", "#...#.", "#...#.", "#...#.", "#...#.", ".###..",
                                      "......"}));
}

TEST_F(LcdScreens, PanicScreenWithTimesAndSquareRoot) {
  term.key('z');
  shell::pause();
  ASSERT_FALSE(term.frames().empty());
  const LcdImage image = render_lcd(term.frames().back().display);
  expect_golden(image, "panic");
  // "256×98": the × is the fourth cell of row 1.
  EXPECT_EQ(art(image, 18, 0, 6, 8),
            (std::vector<std::string>{"......", "#...#.", ".#.#..", "..#...", ".#.#..", "#...#.", "......",
                                      "......"}));
  // "√3+3": the root opens row 5.
  EXPECT_EQ(art(image, 0, 32, 6, 8),
            (std::vector<std::string>{"...##.", "...#..", "...#..", "...#..", "#..#..", ".#.#..", "..#...",
                                      "......"}));
}

TEST_F(LcdScreens, IntroPictureIsTheFrameBufferPixelForPixel) {
  EXPECT_THROW(shell::qevmovie(), console::ScriptEnded);
  const console::Display shown = term.frames().back().display;
  ASSERT_TRUE(shown.showing_bitmap);
  const LcdImage image = render_lcd(shown);
  expect_golden(image, "intro_studios");
  for (int y = 0; y < console::lcd_height; ++y)
    for (int x = 0; x < console::lcd_width; ++x)
      ASSERT_EQ(image.dark(x, y), console::bitmap_pixel(shell::qevstudios, x, y)) << x << "," << y;
}

TEST_F(LcdScreens, APictureStaysUntilTextOrCls) {
  struct Case {
    const char* then;        // what follows the picture
    std::string first_row;   // of the text shown after it, or "" for the picture
  } cases[] = {
      {"nothing", ""},
      {"a key read", ""},
      {"text", "A"},
      {"cls", ""},
  };
  LcdImage picture;
  for (int y = 0; y < console::lcd_height; ++y)
    for (int x = 0; x < console::lcd_width; ++x)
      picture.pixels[y * console::lcd_width + x] = console::bitmap_pixel(shell::qevstudios, x, y);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.then);
    restart();
    // The intro ends on its last picture, waiting for a key.
    term.key('k');
    shell::qevmovie();
    const std::string then = c.then;
    if (then == "a key read") {
      term.key('k');
      console::waitkey();
    } else if (then == "text") {
      console::putch('A');
    } else if (then == "cls") {
      console::cls();
    }
    const LcdImage image = render_lcd(console::display());
    if (then == "cls") {
      EXPECT_EQ(image, LcdImage{}) << "a blank screen";
    } else if (c.first_row.empty()) {
      EXPECT_EQ(image, picture);
    } else {
      console::Display text_only;
      for (char ch : c.first_row) text_only.text.put(static_cast<unsigned char>(ch));
      EXPECT_EQ(image, render_lcd(text_only));
    }
  }
}

TEST(LcdFont, EveryPrintedCodeHasItsOwnGlyphAndAnyOtherTheVisibleStandIn) {
  std::vector<unsigned char> own = {192, 203, 219};
  for (int c = 32; c <= 126; ++c) own.push_back(static_cast<unsigned char>(c));
  std::set<console::font::Cell> seen;
  for (unsigned char c : own) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_TRUE(console::font::has_glyph(c));
    EXPECT_TRUE(seen.insert(console::font::cell_for(c)).second) << "two codes look the same";
    // The sixth column and eighth row are the gap between cells.
    for (int y = 0; y < console::glyph_height; ++y) EXPECT_EQ(console::font::cell_for(c)[y] & 1, 0);
    EXPECT_EQ(console::font::cell_for(c)[7], 0);
  }
  const console::font::Cell& stand_in = console::font::stand_in();
  EXPECT_FALSE(seen.count(stand_in)) << "the stand-in passes for a character";
  EXPECT_NE(stand_in, console::font::Cell{}) << "the stand-in is blank";
  for (int c : {0, 1, 31, 127, 128, 191, 200, 255}) {
    EXPECT_FALSE(console::font::has_glyph(static_cast<unsigned char>(c))) << c;
    EXPECT_EQ(console::font::cell_for(static_cast<unsigned char>(c)), stand_in) << c;
  }
}

TEST(LcdText, CellsLieOnASixByEightGridAndTheLastTwoColumnsStayClear) {
  console::Display d;
  for (int i = 0; i < console::columns * console::rows - 1; ++i) d.text.put(219);
  const LcdImage image = render_lcd(d);
  for (int y = 0; y < console::lcd_height; ++y)
    for (int x = 0; x < console::lcd_width; ++x) {
      const bool in_glyph = x < 126 && x % 6 < 5 && y % 8 < 7;
      // The last cell (21, 8) is left blank: putting it would scroll.
      const bool last_cell = x >= 120 && y >= 56;
      EXPECT_EQ(image.dark(x, y), in_glyph && !last_cell) << x << "," << y;
    }
}

}  // namespace
