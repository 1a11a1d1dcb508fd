// The display as the calculator's LCD shows it: one 128 x 64 picture of dark
// and light pixels, whatever the front end that puts it on a screen.
#pragma once

#include <array>
#include <cstdint>

#include "console/frontend.h"

namespace console {

// The LCD's two colours as 0xRRGGBB: dark pixels on the grey-green glass.
inline constexpr std::uint32_t lcd_dark_rgb = 0x222e31;
inline constexpr std::uint32_t lcd_light_rgb = 0xcfe0cc;

// Text mode: 21 x 8 cells of 6 x 8 pixels, 126 columns, the last two clear.
inline constexpr int glyph_width = 6;
inline constexpr int glyph_height = 8;

struct LcdImage {
  // Row-major, lcd_width pixels a row; 1 is a dark pixel.
  std::array<std::uint8_t, lcd_width * lcd_height> pixels{};
  bool dark(int x, int y) const { return pixels[y * lcd_width + x] != 0; }
  bool operator==(const LcdImage&) const = default;
};

// The text screen drawn in the calculator's font, or the frame buffer while a
// picture is the visible one.
LcdImage render_lcd(const Display& display);

}  // namespace console
