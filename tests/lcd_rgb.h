// What a picture of the LCD must hold, as 0xRRGGBB pixels: the image at
// `scale`, each pixel a square, in the LCD's two colours. Shared by the
// tests of the PNG writer and of the window.
#pragma once

#include <cstdint>
#include <vector>

#include "console/lcd_image.h"

namespace testing_support {

// The palette, as the README gives it: dark pixels #222e31 on #cfe0cc.
inline constexpr std::uint32_t dark_rgb = 0x222e31, light_rgb = 0xcfe0cc;

inline std::vector<std::uint32_t> lcd_rgb(const console::LcdImage& image, int scale) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < console::lcd_height * scale; ++y)
    for (int x = 0; x < console::lcd_width * scale; ++x)
      out.push_back(image.dark(x / scale, y / scale) ? dark_rgb : light_rgb);
  return out;
}

}  // namespace testing_support
