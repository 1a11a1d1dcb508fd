// How a text front end spells one calculator character code: printable ASCII
// as itself, the signs the game writes by number as their look-alikes, and
// any other code as one visible stand-in. The terminal, the page's text and
// the headless trace all read the same table, one load per cell: a trace
// spells every cell of every screen.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

namespace glyph_table {

using Table = std::array<std::string_view, 256>;

// Characters the game writes by number, and what a text screen shows for them.
struct Special {
  unsigned char code;
  std::string_view utf8;
  std::string_view ascii;
};
inline constexpr Special specials[] = {
    {219, "\u2588", "#"},  // the menus' marker, a full block
    {192, "\u00d7", "x"},  // multiplication sign
    {203, "\u221a", "v"},  // square-root sign
    {92, "\\", "\\"},      // backslash
};
// Any other code outside printable ASCII: visibly not a blank.
inline constexpr std::string_view unknown = "?";
inline constexpr std::string_view printable =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
static_assert(printable.size() == 126 - 32 + 1);

constexpr Table build(bool utf8) {
  Table t{};
  for (int c = 0; c < 256; ++c)
    t[c] = c >= 32 && c <= 126 ? printable.substr(c - 32, 1) : unknown;
  for (const Special& s : specials) t[s.code] = utf8 ? s.utf8 : s.ascii;
  return t;
}

inline constexpr Table utf8 = build(true);
inline constexpr Table ascii = build(false);

constexpr std::size_t widest_of(const Table& t) {
  std::size_t n = 0;
  for (std::string_view g : t) n = g.size() > n ? g.size() : n;
  return n;
}
// The most bytes a glyph takes, for callers that spell into a fixed buffer.
inline constexpr std::size_t widest = widest_of(utf8) > widest_of(ascii) ? widest_of(utf8) : widest_of(ascii);

}  // namespace glyph_table

// The glyph as UTF-8, or as plain ASCII when `utf8` is false.
inline std::string_view glyph_for(unsigned char code, bool utf8) {
  return (utf8 ? glyph_table::utf8 : glyph_table::ascii)[code];
}

}  // namespace console
