/*
 * Stamps bitmap letters into a picture, left to right from a fixed corner. A table of glyph
 * pointers gives the spelling, and the writer turns each '#' into a plotted dot, moving on by the
 * glyph's own width plus a gap. Dots are only ever set, so what the picture already holds stays.
 */
#include "shell/qevmovie/generator/word.h"

#include <string_view>

namespace qevgen {
namespace {

// Each glyph is 11 rows: three rows of ascender, then eight of x-height down
// to the baseline. Stems are four pixels wide so the word reads as bold at
// the LCD's size.
constexpr int glyph_rows = 11;
using Glyph = std::string_view[glyph_rows];

// The rows of a glyph must be equally long: the first one's length alone sets where the next
// letter starts.
constexpr Glyph glyph_s = {
    "..............",
    "..............",
    "..............",
    "..############",
    ".#############",
    "####..........",
    ".###########..",
    "..###########.",
    "..........####",
    "#############.",
    "############..",
};
constexpr Glyph glyph_t = {
    "...####.....",
    "...####.....",
    "...####.....",
    "############",
    "############",
    "...####.....",
    "...####.....",
    "...####.....",
    "...####.....",
    "...#########",
    "....########",
};
constexpr Glyph glyph_u = {
    "................",
    "................",
    "................",
    "####........####",
    "####........####",
    "####........####",
    "####........####",
    "####........####",
    "####.......#####",
    ".###############",
    "...########.####",
};
constexpr Glyph glyph_d = {
    "............####",
    "............####",
    "............####",
    "...#############",
    ".###############",
    "####........####",
    "####........####",
    "####........####",
    "####........####",
    ".###############",
    "...#########.###",
};
// The blank third row parts the dot from the stem.
constexpr Glyph glyph_i = {
    "####",
    "####",
    "....",
    "####",
    "####",
    "####",
    "####",
    "####",
    "####",
    "####",
    "####",
};
constexpr Glyph glyph_o = {
    "................",
    "................",
    "................",
    "...##########...",
    ".##############.",
    "####........####",
    "####........####",
    "####........####",
    "####........####",
    ".##############.",
    "...##########...",
};

// Pointers let both ends share one glyph. A word_letters larger than this list would leave null
// entries for write_word to dereference.
constexpr const Glyph* word[word_letters] = {&glyph_s, &glyph_t, &glyph_u, &glyph_d,
                                             &glyph_i, &glyph_o, &glyph_s};

// The word sits under the logo, as wide as it.
constexpr int word_left = 4;
// Eleven rows from here fill 50 to 60, inside the 64 of the screen.
constexpr int word_top = 50;
constexpr int letter_gap = 4;

}  // namespace

void write_word(Picture& picture, int letters) {
  int left = word_left;
  // Zero or a negative count draws nothing, and one above word_letters draws the whole word.
  for (int i = 0; i < letters && i < word_letters; ++i) {
    const Glyph& g = *word[i];
    for (int r = 0; r < glyph_rows; ++r)
      for (std::size_t c = 0; c < g[r].size(); ++c)
        if (g[r][c] == '#') picture.plot(left + static_cast<int>(c), word_top + r);
    // The first s is 14 wide, so t starts at 4 + 14 + 4 = 22; the full word ends at column 119.
    left += static_cast<int>(g[0].size()) + letter_gap;
  }
}

}  // namespace qevgen
