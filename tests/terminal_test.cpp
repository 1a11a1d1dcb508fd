// What the terminal shows for the calculator's screen and pictures, and which
// keys it reports, worked out without a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keymap.h"
#include "console/terminal_keys.h"
#include "console/terminal_render.h"
#include "shell/shell.h"
#include "tests/support.h"

// Last, for its KEY_ names only: its macros would rename the console's calls.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

using console::Display;
using console::Key;
using namespace console::term;

// A picture with the given pixels dark, in the frame buffer's layout.
Display picture_with(std::initializer_list<std::pair<int, int>> dark) {
  std::array<unsigned char, console::lcd_bytes> bytes{};
  for (auto [x, y] : dark) bytes[console::lcd_byte_index(x, y)] |= console::lcd_bit_mask(x);
  Display d;
  d.lcd.copy_from(bytes.data());
  d.showing_bitmap = true;
  return d;
}

TEST(TerminalGlyphs, CharactersTheGameWritesByNumberShowAsTheirSigns) {
  struct Case {
    unsigned char code;
    const char* utf8;
    const char* ascii;
  };
  const Case cases[] = {
      {219, "█", "#"}, {192, "×", "x"}, {203, "√", "v"}, {92, "\\", "\\"},
      {'A', "A", "A"}, {' ', " ", " "}, {'~', "~", "~"},
      // Outside printable ASCII: a visible stand-in, never a blank.
      {0, "?", "?"},   {7, "?", "?"},   {127, "?", "?"}, {200, "?", "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyph_for(c.code, true), c.utf8) << "code " << int(c.code);
    EXPECT_EQ(glyph_for(c.code, false), c.ascii) << "code " << int(c.code);
  }
}

class TerminalFrame : public testing_support::Game {};

TEST_F(TerminalFrame, TheMainMenuReadsInsideTheFrame) {
  term.key('x').esc().key('q');
  shell::main();
  // The menu as it stood at its key wait, before Esc.
  const auto& frames = term.frames();
  const auto menu = std::find_if(frames.begin(), frames.end(), [](const auto& f) {
    return f.display.text.row(1) == "////// GRONAK ///////";
  });
  ASSERT_NE(menu, frames.end());
  const std::vector<std::string> expected = {
      "┌─────────────────────┐",
      "│////// GRONAK ///////│",
      "│******* v1.0 ********│",
      "│* █ Fight !         X│",
      "│*   Aide            |│",
      "│*   Credits         |│",
      "│*   Quitter         X│",
      "│*********************│",
      "│                     │",
      "└─────────────────────┘",
  };
  EXPECT_EQ(framed_lines(menu->display, Mode::text, true), expected);

  const auto ascii = framed_lines(menu->display, Mode::text, false);
  ASSERT_EQ(ascii.size(), 10u);
  EXPECT_EQ(ascii[0], "+---------------------+");
  EXPECT_EQ(ascii[3], "|* # Fight !         X|");
  EXPECT_EQ(ascii[9], "+---------------------+");
}

TEST(TerminalPictures, OnePixelLightsOneHalfOfOneCell) {
  // (5, 9): column 5, the lower half of cell row 4.
  const Display d = picture_with({{5, 9}});
  EXPECT_EQ(half_block_at(d.lcd, 5, 4), "▄");
  EXPECT_EQ(half_block_at(d.lcd, 5, 3), " ");
  EXPECT_EQ(half_block_at(d.lcd, 4, 4), " ");
  EXPECT_EQ(half_block_at(picture_with({{5, 8}}).lcd, 5, 4), "▀");
  EXPECT_EQ(half_block_at(picture_with({{5, 8}, {5, 9}}).lcd, 5, 4), "█");
}

TEST(TerminalPictures, EachPixelOfABrailleCellIsItsOwnDot) {
  // Cell (3, 2) holds pixels x = 6..7, y = 8..11; dots 1 2 3 7 on the left,
  // 4 5 6 8 on the right.
  struct Case {
    int x, y;
    char32_t braille;
  };
  const Case cases[] = {
      {6, 8, U'\u2801'},  {6, 9, U'\u2802'},  {6, 10, U'\u2804'}, {6, 11, U'\u2840'},
      {7, 8, U'\u2808'},  {7, 9, U'\u2810'},  {7, 10, U'\u2820'}, {7, 11, U'\u2880'},
  };
  for (const Case& c : cases) {
    const Display d = picture_with({{c.x, c.y}});
    EXPECT_EQ(braille_at(d.lcd, 3, 2), c.braille) << c.x << "," << c.y;
    EXPECT_EQ(braille_at(d.lcd, 3, 1), U'\u2800');
    EXPECT_EQ(braille_at(d.lcd, 2, 2), U'\u2800');
  }
  // The last cell holds the bottom-right corner, the first the top-left.
  EXPECT_EQ(braille_at(picture_with({{127, 63}}).lcd, 63, 15), U'\u2880');
  EXPECT_EQ(braille_at(picture_with({{0, 0}}).lcd, 0, 0), U'\u2801');
}

TEST(TerminalPictures, AsciiShadesDarkenWithTheDarkPixels) {
  EXPECT_EQ(ascii_shade_at(picture_with({}).lcd, 3, 2), ' ');
  EXPECT_EQ(ascii_shade_at(picture_with({{6, 8}}).lcd, 3, 2), '.');
  EXPECT_EQ(ascii_shade_at(picture_with({{6, 8}, {7, 9}, {6, 10}, {7, 11}}).lcd, 3, 2), ':');
  EXPECT_EQ(ascii_shade_at(
                picture_with({{6, 8}, {6, 9}, {6, 10}, {6, 11}, {7, 8}, {7, 9}, {7, 10}, {7, 11}}).lcd, 3, 2),
            '#');
}

TEST(TerminalPictures, APictureFillsItsFrameAtEveryResolution) {
  const Display d = picture_with({{0, 0}, {127, 63}});
  const auto half = framed_lines(d, Mode::half_blocks, true);
  ASSERT_EQ(half.size(), 34u);
  EXPECT_EQ(half[1], "│▀" + std::string(127, ' ') + "│");
  EXPECT_EQ(half[32], "│" + std::string(127, ' ') + "▄│");

  const auto braille = framed_lines(d, Mode::braille, true);
  ASSERT_EQ(braille.size(), 18u);
  EXPECT_EQ(braille[1], "│⠁" + std::string(63, ' ') + "│");
  EXPECT_EQ(braille[16], "│" + std::string(63, ' ') + "⢀│");

  const auto ascii = framed_lines(d, Mode::ascii_shades, false);
  ASSERT_EQ(ascii.size(), 18u);
  EXPECT_EQ(ascii[1], "|." + std::string(63, ' ') + "|");
}

TEST(TerminalLayout, RoomNeededForFrameAndLegend) {
  const int legend = static_cast<int>(std::strlen(console::key_legend));
  EXPECT_EQ(size_needed(Mode::text), (Size{std::max(23, legend), 11}));
  EXPECT_EQ(size_needed(Mode::half_blocks), (Size{130, 35}));
  EXPECT_EQ(size_needed(Mode::braille), (Size{66, 19}));
  EXPECT_EQ(size_needed(Mode::ascii_shades), (Size{66, 19}));
}

TEST(TerminalLayout, PicturesTakeTheFinestResolutionThatFits) {
  const Display text;
  const Display pic = picture_with({});
  EXPECT_EQ(mode_for(text, true, {200, 60}), Mode::text);
  EXPECT_EQ(mode_for(pic, true, {130, 35}), Mode::half_blocks);
  EXPECT_EQ(mode_for(pic, true, {129, 60}), Mode::braille);
  EXPECT_EQ(mode_for(pic, true, {200, 34}), Mode::braille);
  EXPECT_EQ(mode_for(pic, true, {80, 24}), Mode::braille);
  EXPECT_EQ(mode_for(pic, false, {200, 60}), Mode::ascii_shades);
}

TEST(TerminalLayout, TooSmallNoticeSaysWhatIsNeededAndFitsTheWidth) {
  EXPECT_EQ(too_small_lines({47, 11}, {40, 10}, true),
            (std::vector<std::string>{"Window too small", "need 47×11", "have 40×10"}));
  EXPECT_EQ(too_small_lines({47, 11}, {16, 6}, false),
            (std::vector<std::string>{"Window too small", "need 47x11", "have 16x6"}));
  // Narrower still: cut at the edge, a whole character at a time.
  EXPECT_EQ(too_small_lines({47, 11}, {7, 6}, true),
            (std::vector<std::string>{"Window ", "need 47", "have 7×"}));
}

TEST(TerminalKeys, FunctionKeysGiveTheCalculatorsCodes) {
  struct Case {
    int curses_key;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {KEY_UP, Key{72, true}},      {KEY_DOWN, Key{80, true}},   {KEY_LEFT, Key{75, true}},
      {KEY_RIGHT, Key{77, true}},   {KEY_ENTER, Key{28, false}}, {KEY_F(6), Key{64, false}},
      {KEY_F(1), std::nullopt},     {KEY_HOME, std::nullopt},    {KEY_RESIZE, std::nullopt},
      {KEY_BACKSPACE, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = key_for_function(c.curses_key);
    ASSERT_EQ(got.has_value(), c.key.has_value()) << c.curses_key;
    if (got) {
      EXPECT_EQ(got->code, c.key->code) << c.curses_key;
      EXPECT_EQ(got->extended, c.key->extended) << c.curses_key;
    }
  }
}

TEST(TerminalKeys, CharacterKeysGoThroughTheKeyLetters) {
  struct Case {
    unsigned long ch;
    std::optional<int> code;
  };
  const Case cases[] = {
      {'c', 29}, {'o', 58}, {'v', 70}, {'^', 94}, {'u', 94}, {'p', 64},
      {27, 1},   {'\r', 28}, {'\n', 28},
      {'x', 'x'}, {'H', 72}, {233, 233},            // any other key: its own code
      {0, std::nullopt}, {0x20AC, std::nullopt},  // no such raw code
  };
  for (const Case& c : cases) {
    const auto got = key_for_character(c.ch);
    ASSERT_EQ(got.has_value(), c.code.has_value()) << c.ch;
    if (got) {
      EXPECT_EQ(got->code, *c.code) << c.ch;
      EXPECT_FALSE(got->extended) << c.ch;
    }
  }
}

}  // namespace
