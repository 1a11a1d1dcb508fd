// What the terminal front end draws, worked out without touching the terminal:
// which glyph stands for a calculator character, how LCD pixels become cells,
// how much room a picture needs, and the lines of the framed screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/frontend.h"

namespace console::term {

// How a display is drawn: the text screen one cell per character, or the LCD
// as half blocks (1 x 2 pixels a cell), braille (2 x 4 dots a cell) or, where
// the terminal cannot show Unicode, ASCII shades (2 x 4 pixels a cell).
enum class Mode { text, half_blocks, braille, ascii_shades };

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The glyph, as UTF-8 (or plain ASCII when `utf8` is false), that shows one
// calculator character code.
std::string glyph_for(unsigned char code, bool utf8);

// Half block for one cell of the picture: pixels (x, 2 * cy) and
// (x, 2 * cy + 1). An empty cell is a blank.
std::string half_block_at(const Lcd& lcd, int x, int cy);

// The braille code point of the cell (cx, cy): pixels 2 * cx .. 2 * cx + 1,
// 4 * cy .. 4 * cy + 3, one dot per dark pixel (U+2800 is the empty cell).
char32_t braille_at(const Lcd& lcd, int cx, int cy);

// The ASCII shade of the same 2 x 4 block: darker the more pixels are dark.
char ascii_shade_at(const Lcd& lcd, int cx, int cy);

// Cells inside the frame for a mode.
Size inner_size(Mode mode);
// Frame, picture and the key legend under it.
Size size_needed(Mode mode);

// How to show `display` in a terminal of `have` cells: the text screen, or
// for a picture the finest mode that fits (only ASCII without UTF-8).
Mode mode_for(const Display& display, bool utf8, Size have);

// The framed screen, one string per terminal row, each `inner_size + 2`
// cells wide: the top border, the screen's rows, the bottom border.
std::vector<std::string> framed_lines(const Display& display, Mode mode, bool utf8);

// The short notice shown instead of a screen that does not fit, one string
// per row, none wider than `have.width`.
std::vector<std::string> too_small_lines(Size need, Size have, bool utf8);

// UTF-8 encoding of one code point.
std::string utf8_of(char32_t c);

}  // namespace console::term
