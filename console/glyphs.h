// How a text front end spells one calculator character code: printable ASCII
// as itself, the signs the game writes by number as their look-alikes, and
// any other code as one visible stand-in. The terminal, the page's text and
// the headless trace all read the same table.
#pragma once

#include <string>

namespace console {

// The glyph as UTF-8, or as plain ASCII when `utf8` is false.
std::string glyph_for(unsigned char code, bool utf8);

}  // namespace console
