// What the terminal front end draws, worked out without touching the terminal:
// which glyph stands for a calculator character, how LCD pixels become cells,
// how much room a picture needs, the lines of the framed screen, and where
// in the window the frame and the key legend go.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/frontend.h"
#include "console/glyphs.h"
#include "console/keymap.h"

namespace console::term {

// How a display is drawn: the text screen one cell per character, or the LCD
// as half blocks (1 x 2 pixels a cell), braille (2 x 4 dots a cell) or, where
// the terminal cannot show Unicode, ASCII shades (2 x 4 pixels a cell); where
// none of these fits, the picture shaded into the text screen's 21 x 8 cells,
// so that a window that holds the text screen holds every screen.
enum class Mode { text, half_blocks, braille, ascii_shades, cell_shades };

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The glyph of one calculator character code (console/glyphs.h).
using console::glyph_for;

// Half block for one cell of the picture: pixels (x, 2 * cy) and
// (x, 2 * cy + 1). An empty cell is a blank.
std::string half_block_at(const Lcd& lcd, int x, int cy);

// The braille code point of the cell (cx, cy): pixels 2 * cx .. 2 * cx + 1,
// 4 * cy .. 4 * cy + 3, one dot per dark pixel (U+2800 is the empty cell).
char32_t braille_at(const Lcd& lcd, int cx, int cy);

// The ASCII shade of the same 2 x 4 block: darker the more pixels are dark.
char ascii_shade_at(const Lcd& lcd, int cx, int cy);

// The shade of text cell (cx, cy) of the picture, from 0 (no dark pixel)
// through 1, 2 and 3 (dark pixels, an eighth of them, a quarter) to 4 (half
// dark or more), over the 8 pixel rows and 6 or 7 pixel columns of the LCD
// that fall in that cell of the 21 x 8 screen.
int cell_shade_at(const Lcd& lcd, int cx, int cy);

// Cells inside the frame for a mode.
Size inner_size(Mode mode);
// The frame around a mode's picture: all the room a screen needs.
Size frame_size(Mode mode);
// The smallest window that shows every screen: the text screen's frame.
Size smallest_window();

// How to show `display` in a terminal of `have` cells: the text screen, or
// for a picture the finest mode whose frame fits (ASCII shades without
// UTF-8), and below those its 21 x 8 stand-in.
Mode mode_for(const Display& display, bool utf8, Size have);

// The framed screen, one string per terminal row, each `inner_size + 2`
// cells wide: the top border, the screen's rows, the bottom border.
std::vector<std::string> framed_lines(const Display& display, Mode mode, bool utf8);

// The short notice shown instead of a screen that does not fit, one string
// per row, none wider than `have.width`.
std::vector<std::string> too_small_lines(Size need, Size have, bool utf8);

// Which keys the lines under the frame name: the calculator's; in a game
// those, and the session's where there is room for them too; or a
// playback's own.
enum class Keys { calculator, game, playback };

// The key legend in at most `rows` lines of at most `width` cells: one line
// where it fits, else wrapped between its entries; nothing where even that
// does not fit, since half a legend would mislead. A versus match's legend
// (`players` 2) gives each player a line of their own, and the keys they
// share one more, each wrapped the same way where it does not fit; where the
// three do not fit, the players' two lines alone.
std::vector<std::string> legend_lines(int width, int rows, Keys keys = Keys::calculator, int players = 1);

// One line of what the window shows, at a row and column from its top left
// corner (0, 0); `lcd` lines are drawn in the LCD's colours.
struct Piece {
  int row = 0, column = 0;
  std::string text;
  bool lcd = false;
  bool operator==(const Piece&) const = default;
};

// Everything a window of `have` cells shows for `display`: the frame and,
// in the rows left under it, the key legend, together centred; or, where
// even the text screen's frame does not fit, the notice naming its size.
// Every piece lies inside the window. A lasting `status` (what a playback
// is doing) takes the first line under the frame, before the legend, where
// it fits; a passing `notice` ("Saved") takes the first line while it
// shows, where it fits, a row kept for it where any is left under the frame
// and no legend fits; nothing else moves. The legend is for `players`.
std::vector<Piece> window_pieces(const Display& display, bool utf8, Size have, std::string_view notice = {},
                                 std::string_view status = {}, Keys keys = Keys::game, int players = 1);

// Cells a line of UTF-8 takes (every glyph drawn here is one cell wide).
int cells_of(const std::string& line);

// UTF-8 encoding of one code point.
std::string utf8_of(char32_t c);

}  // namespace console::term
