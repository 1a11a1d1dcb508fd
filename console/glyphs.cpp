#include "console/glyphs.h"

namespace console {
namespace {

// Characters the game writes by number, and what a text screen shows for them.
struct Special {
  unsigned char code;
  const char* utf8;
  const char* ascii;
};
constexpr Special specials[] = {
    {219, "\u2588", "#"},  // the menus' marker, a full block
    {192, "\u00d7", "x"},  // multiplication sign
    {203, "\u221a", "v"},  // square-root sign
    {92, "\\", "\\"},      // backslash
};
// Any other code outside printable ASCII: visibly not a blank.
constexpr const char* unknown_glyph = "?";

}  // namespace

std::string glyph_for(unsigned char code, bool utf8) {
  for (const Special& s : specials)
    if (s.code == code) return utf8 ? s.utf8 : s.ascii;
  if (code >= 32 && code <= 126) return std::string(1, static_cast<char>(code));
  return unknown_glyph;
}

}  // namespace console
