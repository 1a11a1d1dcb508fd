// The calculator's text-mode font as we draw it: 5 x 7 glyphs in 6 x 8 cells.
#pragma once

#include <array>
#include <cstdint>

#include "console/lcd_image.h"

namespace console::font {

inline constexpr int glyph_columns = 5;
inline constexpr int glyph_rows = 7;

// One cell as 8 rows of pixels; bit 5 (0x20) of a row is its leftmost pixel
// and bit 0 the blank sixth column, so a row reads left to right in binary.
using Cell = std::array<std::uint8_t, glyph_height>;

// The cell that shows `code`: its own glyph, or the stand-in for a code the
// font does not draw.
const Cell& cell_for(unsigned char code);

// True when `code` has a glyph of its own.
bool has_glyph(unsigned char code);

// The stand-in: an inverted question mark, what the terminal shows ('?') but
// visibly not the character itself.
const Cell& stand_in();

}  // namespace console::font
