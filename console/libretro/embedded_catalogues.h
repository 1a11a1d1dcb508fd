// The game's catalogues built into the core (console/libretro/libretro.cmake
// writes them from the compiled po/NAME.po): a core is one file, and no
// program folder says where an installed game's share/ would be.
#pragma once

#include <span>
#include <string_view>

namespace console::libretro {

struct EmbeddedCatalogue {
  const char* language;    // "en"
  std::string_view bytes;  // the .mo file
};
std::span<const EmbeddedCatalogue> embedded_catalogues();

}  // namespace console::libretro
