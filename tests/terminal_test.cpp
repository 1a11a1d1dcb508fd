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
#include "console/terminal/terminal_keys.h"
#include "console/terminal/terminal_render.h"
#include "shell/shell.h"
#include "tests/support.h"

// Last, for its KEY_ names only: its macros would rename the console's calls.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

using console::Display;
using console::Key;
using console::Command;
using namespace console::term;

// A picture with the given pixels dark, in the frame buffer's layout.
Display picture_with(std::initializer_list<std::pair<int, int>> dark) {
  // Start from an all-light picture. Pixels that fall in the same byte are ORed together, since
  // plain assignment would wipe a neighbour set earlier in the list.
  std::array<unsigned char, console::lcd_bytes> bytes{};
  for (auto [x, y] : dark) bytes[console::lcd_byte_index(x, y)] |= console::lcd_bit_mask(x);
  Display d;
  d.lcd.copy_from(bytes.data());
  // Without this flag the layout treats the display as text, and none of the picture modes would
  // be chosen for it.
  d.showing_bitmap = true;
  return d;
}

TEST(TerminalGlyphs, CharactersTheGameWritesByNumberShowAsTheirSigns) {
  struct Case {
    unsigned char code;
    const char* utf8;
    const char* ascii;
  };
  // 219 is the byte 0xDB that the main menu uses as its cursor, so the first row is also what the
  // menu tests below rely on.
  const Case cases[] = {
      {219, "█", "#"}, {192, "×", "x"}, {203, "√", "v"}, {92, "\\", "\\"},
      {'A', "A", "A"}, {' ', " ", " "}, {'~', "~", "~"},
      // Outside printable ASCII: a visible stand-in, never a blank.
      {0, "?", "?"},   {7, "?", "?"},   {127, "?", "?"}, {200, "?", "?"},
  };
  for (const Case& c : cases) {
    // The second argument chooses between UTF-8 and plain ASCII. The code is cast to int in the
    // message so that a failure prints its number, not a raw control character.
    EXPECT_EQ(glyph_for(c.code, true), c.utf8) << "code " << int(c.code);
    EXPECT_EQ(glyph_for(c.code, false), c.ascii) << "code " << int(c.code);
  }
}

// A suite of its own, because googletest wants all tests of one suite to share a fixture class,
// and the other tests here use plain TEST with none.
class TerminalFrame : public testing_support::Game {};

TEST_F(TerminalFrame, TheMainMenuReadsInsideTheFrame) {
  // The whole key script is queued before the call, since shell::main() runs to its end before the
  // test gets control back.
  term.key('x').esc().key('q');
  shell::main();
  // The menu as it stood at its key wait, before Esc.
  const auto& frames = term.frames();
  // Looks for the title on row 1 instead of counting frames, so screens drawn before the menu can
  // change in number without breaking the test.
  const auto menu = std::find_if(frames.begin(), frames.end(), [](const auto& f) {
    return f.display.text.row(1) == "////// GRONAK ///////";
  });
  // Fatal on purpose: `menu` is dereferenced below, and end() must not be.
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
  // The text screen is 21 columns by 8 rows, and the border adds one cell on each side: 23 by 10.
  // The seventh menu line is row 7, so the blank line before the bottom border is the unused
  // eighth row.
  EXPECT_EQ(framed_lines(menu->display, Mode::text, true), expected);

  const auto ascii = framed_lines(menu->display, Mode::text, false);
  // Guards the fixed indexes that follow; a shorter result would be read past its end.
  ASSERT_EQ(ascii.size(), 10u);
  EXPECT_EQ(ascii[0], "+---------------------+");
  EXPECT_EQ(ascii[3], "|* # Fight !         X|");
  EXPECT_EQ(ascii[9], "+---------------------+");
}

// A half-block cell is one pixel wide and two high, so pixel (x, y) lands in cell row y / 2: 9 / 2
// = 4 with remainder 1 gives the lower half, 8 / 2 = 4 with remainder 0 the upper. The
// neighbouring cells are checked too, to catch a pixel that leaks or shifts.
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
  // In Unicode, dot n of a braille character sets bit n - 1 above U+2800. Dot 7 is therefore 0x40
  // (U+2840) and dot 8 is 0x80 (U+2880), which is why the bottom row breaks the 1, 2, 4 pattern of
  // the three rows above it.
  const Case cases[] = {
      {6, 8, U'\u2801'},  {6, 9, U'\u2802'},  {6, 10, U'\u2804'}, {6, 11, U'\u2840'},
      {7, 8, U'\u2808'},  {7, 9, U'\u2810'},  {7, 10, U'\u2820'}, {7, 11, U'\u2880'},
  };
  for (const Case& c : cases) {
    const Display d = picture_with({{c.x, c.y}});
    EXPECT_EQ(braille_at(d.lcd, 3, 2), c.braille) << c.x << "," << c.y;
    // The cell above and the cell to the left must stay blank, which catches an index off by one
    // in either direction.
    EXPECT_EQ(braille_at(d.lcd, 3, 1), U'\u2800');
    EXPECT_EQ(braille_at(d.lcd, 2, 2), U'\u2800');
  }
  // The last cell holds the bottom-right corner, the first the top-left.
  EXPECT_EQ(braille_at(picture_with({{127, 63}}).lcd, 63, 15), U'\u2880');
  // A cell is 2 by 4 pixels, so (127, 63) falls in cell 127 / 2 = 63, 63 / 4 = 15, at its right
  // column and fourth row: dot 8.
  EXPECT_EQ(braille_at(picture_with({{0, 0}}).lcd, 0, 0), U'\u2801');
}

TEST(TerminalPictures, AsciiShadesDarkenWithTheDarkPixels) {
  // The shade depends on how many of the cell's 8 pixels are dark: 0, 1, 4 and 8 are tried here.
  // The exact counts at which one sign gives way to the next are not pinned down.
  EXPECT_EQ(ascii_shade_at(picture_with({}).lcd, 3, 2), ' ');
  EXPECT_EQ(ascii_shade_at(picture_with({{6, 8}}).lcd, 3, 2), '.');
  EXPECT_EQ(ascii_shade_at(picture_with({{6, 8}, {7, 9}, {6, 10}, {7, 11}}).lcd, 3, 2), ':');
  EXPECT_EQ(ascii_shade_at(
                picture_with({{6, 8}, {6, 9}, {6, 10}, {6, 11}, {7, 8}, {7, 9}, {7, 10}, {7, 11}}).lcd, 3, 2),
            '#');
}

TEST(TerminalPictures, APictureFillsItsFrameAtEveryResolution) {
  // Opposite corners, so that a frame that drops its first or last row or column loses a mark.
  const Display d = picture_with({{0, 0}, {127, 63}});
  const auto half = framed_lines(d, Mode::half_blocks, true);
  ASSERT_EQ(half.size(), 34u);
  EXPECT_EQ(half[1], "│▀" + std::string(127, ' ') + "│");
  EXPECT_EQ(half[32], "│" + std::string(127, ' ') + "▄│");

  const auto braille = framed_lines(d, Mode::braille, true);
  ASSERT_EQ(braille.size(), 18u);
  // An empty braille cell is drawn as an ordinary space, although braille_at() reports it as
  // U+2800.
  EXPECT_EQ(braille[1], "│⠁" + std::string(63, ' ') + "│");
  EXPECT_EQ(braille[16], "│" + std::string(63, ' ') + "⢀│");

  const auto ascii = framed_lines(d, Mode::ascii_shades, false);
  ASSERT_EQ(ascii.size(), 18u);
  EXPECT_EQ(ascii[1], "|." + std::string(63, ' ') + "|");
}

TEST(TerminalPictures, ACellOfTheStandInDarkensByDoublingSteps) {
  // Cell (1, 2) holds pixel columns 6 to 11 and rows 16 to 23: 48 pixels.
  auto dark_pixels = [](int n) {
    std::vector<std::pair<int, int>> dark;
    // Fills the cell row by row, six pixels to a row: i = 7 gives (7, 17). n may go up to 48
    // before the pixels spill into the cell below.
    for (int i = 0; i < n; ++i) dark.push_back({6 + i % 6, 16 + i / 6});
    return dark;
  };
  struct Case {
    int dark;
    int shade;
  };
  // The steps begin at 1, 6, 12 and 24 of the 48 pixels, that is at the first dark pixel, then an
  // eighth, a quarter and a half. Each threshold after the first is tested on both sides: 5 and 6,
  // 11 and 12, 23 and 24.
  const Case cases[] = {{0, 0}, {1, 1}, {5, 1}, {6, 2}, {11, 2}, {12, 3}, {23, 3}, {24, 4}, {48, 4}};
  for (const Case& c : cases) {
    std::array<unsigned char, console::lcd_bytes> bytes{};
    // Packed by hand because picture_with() takes an initializer_list, which cannot be built from
    // a list whose length is known only at run time.
    for (auto [x, y] : dark_pixels(c.dark)) bytes[console::lcd_byte_index(x, y)] |= console::lcd_bit_mask(x);
    console::Lcd lcd;
    lcd.copy_from(bytes.data());
    EXPECT_EQ(cell_shade_at(lcd, 1, 2), c.shade) << c.dark << " dark pixels";
    EXPECT_EQ(cell_shade_at(lcd, 0, 2), 0);
    EXPECT_EQ(cell_shade_at(lcd, 1, 1), 0);
  }
  // The screen's 21 columns share the 128 pixels: the last cell takes the
  // bottom-right corner, the first the top-left.
  const Display d = picture_with({{0, 0}, {127, 63}});
  EXPECT_EQ(cell_shade_at(d.lcd, 0, 0), 1);
  EXPECT_EQ(cell_shade_at(d.lcd, 20, 7), 1);
  const auto lines = framed_lines(d, Mode::cell_shades, true);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], "│░" + std::string(20, ' ') + "│");
  EXPECT_EQ(lines[8], "│" + std::string(20, ' ') + "░│");
  EXPECT_EQ(framed_lines(picture_with({{0, 0}}), Mode::cell_shades, false)[1], "|." + std::string(20, ' ') + "|");
}

TEST(TerminalLayout, TheFrameIsAllTheRoomAScreenNeeds) {
  // Each size is the picture's cells plus two for the border: half blocks take 128 + 2 by 64 / 2 +
  // 2, braille and ASCII shades 128 / 2 + 2 by 64 / 4 + 2.
  EXPECT_EQ(frame_size(Mode::text), (Size{23, 10}));
  EXPECT_EQ(frame_size(Mode::cell_shades), (Size{23, 10}));
  EXPECT_EQ(frame_size(Mode::half_blocks), (Size{130, 34}));
  EXPECT_EQ(frame_size(Mode::braille), (Size{66, 18}));
  EXPECT_EQ(frame_size(Mode::ascii_shades), (Size{66, 18}));
  // The cell shades need no more room than text, so a window that can show the menu can also show
  // some form of any picture.
  EXPECT_EQ(smallest_window(), (Size{23, 10}));
}

TEST(TerminalLayout, PicturesTakeTheFinestResolutionThatFits) {
  const Display text;
  const Display pic = picture_with({});
  struct Case {
    // A reference, so `text` and `pic` must outlive the table; they are declared before it for
    // that.
    const Display& display;
    bool utf8;
    Size have;
    Mode mode;
  };
  // Each limit is tried at its exact size and one cell short in width or height. 130x34 gives half
  // blocks, while 129 columns or 33 rows fall back to braille; 66x18 gives braille, while 65
  // columns or 17 rows fall back to cell shades. Without UTF-8 the ASCII shades are the finest
  // choice, however large the window.
  const Case cases[] = {
      {text, true, {200, 60}, Mode::text},         {text, true, {23, 10}, Mode::text},
      {pic, true, {130, 34}, Mode::half_blocks},   {pic, true, {129, 60}, Mode::braille},
      {pic, true, {200, 33}, Mode::braille},       {pic, true, {80, 24}, Mode::braille},
      {pic, true, {66, 18}, Mode::braille},        {pic, true, {65, 60}, Mode::cell_shades},
      {pic, true, {200, 17}, Mode::cell_shades},   {pic, true, {23, 10}, Mode::cell_shades},
      {pic, false, {200, 60}, Mode::ascii_shades}, {pic, false, {66, 18}, Mode::ascii_shades},
      {pic, false, {65, 18}, Mode::cell_shades},   {pic, false, {23, 10}, Mode::cell_shades},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mode_for(c.display, c.utf8, c.have), c.mode)
        << (c.display.showing_bitmap ? "picture" : "text") << (c.utf8 ? " in UTF-8 " : " in ASCII ")
        << c.have.width << "x" << c.have.height;
}

TEST(TerminalLayout, TooSmallNoticeSaysWhatIsNeededAndFitsTheWidth) {
  EXPECT_EQ(too_small_lines({23, 10}, {22, 10}, true),
            (std::vector<std::string>{"Trop petit", "il faut 23×10", "il y a 22×10"}));
  EXPECT_EQ(too_small_lines({23, 10}, {16, 6}, false),
            (std::vector<std::string>{"Trop petit", "il faut 23x10", "il y a 16x6"}));
  // Narrower still: cut at the edge, a whole character at a time.
  EXPECT_EQ(too_small_lines({23, 10}, {9, 6}, true),
            (std::vector<std::string>{"Trop peti", "il faut 2", "il y a 9×"}));
}

TEST(TerminalLayout, TheLegendWrapsBetweenItsEntriesOrGoes) {
  struct Case {
    int width, rows;
    std::vector<std::string> lines;
  };
  const std::string whole = "c:CTRL o:OPTN v:VARS u:^ p:F6 Enter:EXE Esc:ESC";
  // Entries are packed greedily and never split. The first five take exactly 29 cells, so at 28
  // "p:F6" moves down a line. At 23 the packing needs three lines, so with two rows the answer is
  // no legend at all, not a part of it.
  const Case cases[] = {
      {47, 1, {whole}},
      {200, 5, {whole}},
      {46, 1, {}},  // half a legend would mislead
      {46, 2, {"c:CTRL o:OPTN v:VARS u:^ p:F6 Enter:EXE", "Esc:ESC"}},
      {29, 2, {"c:CTRL o:OPTN v:VARS u:^ p:F6", "Enter:EXE Esc:ESC"}},
      {28, 2, {"c:CTRL o:OPTN v:VARS u:^", "p:F6 Enter:EXE Esc:ESC"}},
      {23, 2, {}},
      {23, 3, {"c:CTRL o:OPTN v:VARS", "u:^ p:F6 Enter:EXE", "Esc:ESC"}},
      {9, 10, {"c:CTRL", "o:OPTN", "v:VARS", "u:^ p:F6", "Enter:EXE", "Esc:ESC"}},
      {8, 10, {}},  // "Enter:EXE" is wider
      {80, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(legend_lines(c.width, c.rows), c.lines) << c.width << "x" << c.rows;
}

// The window as a terminal shows it: `have.height` rows, blanks trimmed at
// the end; a piece outside the window or over another fails the test.
std::vector<std::string> window_rows(const Display& display, bool utf8, Size have) {
  // One string per cell, since a glyph may be several bytes. `taken` is kept apart because a piece
  // may itself hold blanks, which `cells` could not tell from untouched ground.
  std::vector<std::vector<std::string>> cells(have.height, std::vector<std::string>(have.width, " "));
  std::vector<std::vector<bool>> taken(have.height, std::vector<bool>(have.width, false));
  for (const Piece& p : window_pieces(display, utf8, have)) {
    std::vector<std::string> glyphs;
    for (const char ch : p.text) {
      // UTF-8 continuation bytes have the form 10xxxxxx; any other byte opens a new glyph. For ×,
      // 0xC3 opens one and 0x97 joins it.
      if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) glyphs.emplace_back();
      glyphs.back() += ch;
    }
    EXPECT_EQ(cells_of(p.text), static_cast<int>(glyphs.size()));
    const int end = p.column + static_cast<int>(glyphs.size());
    // Skipped after the failure is recorded, because ADD_FAILURE() does not stop the test and the
    // writes below would run outside the grid.
    if (p.row < 0 || p.row >= have.height || p.column < 0 || end > have.width) {
      ADD_FAILURE() << "'" << p.text << "' at row " << p.row << ", columns " << p.column << " to " << end
                    << ", outside a window of " << have.width << "x" << have.height;
      continue;
    }
    for (int x = p.column; x < end; ++x) {
      EXPECT_FALSE(taken[p.row][x]) << "two pieces on row " << p.row << ", column " << x;
      taken[p.row][x] = true;
      cells[p.row][x] = glyphs[x - p.column];
    }
  }
  std::vector<std::string> rows;
  for (const auto& row : cells) {
    std::string r;
    for (const std::string& c : row) r += c;
    // For a row of blanks find_last_not_of() returns npos, and npos + 1 wraps to 0, so the row
    // becomes an empty string.
    rows.push_back(r.substr(0, r.find_last_not_of(' ') + 1));
  }
  return rows;
}

Display menu_display() {
  Display d;
  // The space after \xdb matters: a hex escape takes in every hex digit that follows, so an F
  // right behind it would be read as part of the number.
  const char* const menu[] = {"////// GRONAK ///////", "******* v1.0 ********", "* \xdb Fight !         X",
                              "*   Aide            |",  "*   Credits         |",  "*   Quitter         X",
                              "*********************"};
  for (int y = 1; y <= 7; ++y) {
    d.text.move_to(1, y);
    // The cast keeps \xdb at 219 where char is signed; it would otherwise be negative.
    for (const char* c = menu[y - 1]; *c; ++c) d.text.put(static_cast<unsigned char>(*c));
  }
  return d;
}

// The main menu's frame, each row with `indent` blanks before it.
std::vector<std::string> menu_frame(int indent) {
  // The expected indents are (width - 23) / 2 rounded down: 3 for 30 columns, 8 for 40, 12 for 47.
  const std::string pad(indent, ' ');
  return {pad + "┌─────────────────────┐", pad + "│////// GRONAK ///////│", pad + "│******* v1.0 ********│",
          pad + "│* █ Fight !         X│", pad + "│*   Aide            |│", pad + "│*   Credits         |│",
          pad + "│*   Quitter         X│", pad + "│*********************│", pad + "│                     │",
          pad + "└─────────────────────┘"};
}

TEST(TerminalLayout, NarrowWindowsShowTheFrameAndWhatTheyCanOfTheLegend) {
  const Display menu = menu_display();
  // Checks the hand-built screen first, so that a mistake in it is not taken for a layout failure.
  ASSERT_EQ(menu.text.row(3), "* \xdb Fight !         X");
  auto with = [](std::vector<std::string> rows, std::initializer_list<std::string> more) {
    rows.insert(rows.end(), more);
    return rows;
  };
  struct Case {
    Size have;
    std::vector<std::string> rows;
  };
  // Each legend line is centred by itself: the 17 cells of "Enter:EXE Esc:ESC" in 30 columns get 6
  // blanks. The too-small notice is centred only from top to bottom, three lines from row 3, and
  // starts at the left edge.
  const Case cases[] = {
      // The frame alone, to the last cell: no row is left for the legend.
      {{23, 10}, menu_frame(0)},
      {{30, 12}, with(menu_frame(3), {"c:CTRL o:OPTN v:VARS u:^ p:F6", "      Enter:EXE Esc:ESC"})},
      {{47, 11}, with(menu_frame(12), {"c:CTRL o:OPTN v:VARS u:^ p:F6 Enter:EXE Esc:ESC"})},
      // A row, but too narrow for the legend on one: the frame alone, centred.
      {{40, 11}, with(menu_frame(8), {""})},
      {{23, 13}, with(menu_frame(0), {" c:CTRL o:OPTN v:VARS", "  u:^ p:F6 Enter:EXE", "        Esc:ESC"})},
      {{22, 10}, {"", "", "", "Trop petit", "il faut 23×10", "il y a 22×10", "", "", "", ""}},
      {{23, 9}, {"", "", "", "Trop petit", "il faut 23×10", "il y a 23×9", "", "", ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window_rows(menu, true, c.have), c.rows) << c.have.width << "x" << c.have.height;

  // A picture in a window too small for braille: its stand-in, never the notice.
  const auto picture = window_rows(picture_with({{0, 0}, {127, 63}}), true, {23, 10});
  ASSERT_EQ(picture.size(), 10u);
  EXPECT_EQ(picture[0], "┌─────────────────────┐");
  EXPECT_EQ(picture[1], "│░" + std::string(20, ' ') + "│");
  EXPECT_EQ(picture[9], "└─────────────────────┘");
}

TEST(TerminalLayout, EveryPieceLiesInsideTheWindowWhateverItsSize) {
  const Display screens[] = {menu_display(), picture_with({{0, 0}, {127, 63}})};
  // Every size around the frames of the text screen, braille and half blocks.
  std::vector<int> widths, heights;
  for (int w = 1; w <= 70; ++w) widths.push_back(w);
  // The gap from 71 to 125 holds no frame's width, so it is left out to keep the number of windows
  // down.
  for (int w = 126; w <= 134; ++w) widths.push_back(w);
  for (int h = 1; h <= 40; ++h) heights.push_back(h);
  for (const Display& d : screens)
    for (const bool utf8 : {true, false})
      for (const int w : widths)
        for (const int h : heights) {
          const auto pieces = window_pieces(d, utf8, {w, h});
          std::vector<bool> row_taken(h, false);
          bool notice = false;
          for (const Piece& p : pieces) {
            // Fatal, both to stop at the first of thousands of windows and because p.row indexes
            // `row_taken` next.
            ASSERT_TRUE(p.row >= 0 && p.row < h && p.column >= 0 && p.column + cells_of(p.text) <= w)
                << "'" << p.text << "' at " << p.column << "," << p.row << " in " << w << "x" << h;
            ASSERT_FALSE(row_taken[p.row]) << "two pieces on row " << p.row << " in " << w << "x" << h;
            row_taken[p.row] = true;
            // A starts-with test on as much of "Trop" as the width leaves: in a window two cells
            // wide the notice begins with "Tr".
            notice = notice || p.text.rfind(std::string("Trop").substr(0, std::min(w, 4)), 0) == 0;
          }
          // The frame shows wherever it fits, the notice only where it does not.
          ASSERT_EQ(notice, w < 23 || h < 10) << w << "x" << h << (utf8 ? " UTF-8" : " ASCII");
        }
}

TEST(TerminalKeys, FunctionKeysGiveTheCalculatorsCodes) {
  struct Case {
    int curses_key;
    std::optional<Key> key;
  };
  // Calculator keys carry a raw code, with the extended flag set for the arrows only. Session keys
  // carry code 0 and a command instead, and keys the game has no use for give nothing.
  const Case cases[] = {
      {KEY_UP, Key{72, true}},      {KEY_DOWN, Key{80, true}},   {KEY_LEFT, Key{75, true}},
      {KEY_RIGHT, Key{77, true}},   {KEY_ENTER, Key{28, false}}, {KEY_F(6), Key{64, false}},
      {KEY_F(1), std::nullopt},     {KEY_RESIZE, std::nullopt},  {KEY_BACKSPACE, std::nullopt},
      {KEY_F(2), Key{0, false, Command::quick_save}}, {KEY_F(3), Key{0, false, Command::rewind}},
      {KEY_F(4), Key{0, false, Command::quick_load}}, {KEY_HOME, Key{0, false, Command::home}},
  };
  for (const Case& c : cases) {
    const auto got = key_for_function(c.curses_key);
    // Fatal, so that past this line both sides hold a key or neither does, and c.key may be
    // dereferenced whenever `got` is set.
    ASSERT_EQ(got.has_value(), c.key.has_value()) << c.curses_key;
    if (got) {
      EXPECT_EQ(got->code, c.key->code) << c.curses_key;
      EXPECT_EQ(got->extended, c.key->extended) << c.curses_key;
      EXPECT_EQ(got->command, c.key->command) << c.curses_key;
    }
  }
}

TEST(TerminalKeys, CharacterKeysGoThroughTheKeyLetters) {
  struct Case {
    unsigned long ch;
    std::optional<int> code;
  };
  // 'H' gives 72, the same code as the up arrow, and only the extended flag tells them apart;
  // hence the check on it below. 233 still fits in one byte and passes through, while 0x20AC is
  // beyond 255 and gives nothing.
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
