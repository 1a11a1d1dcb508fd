// A 128 x 64 one-bit picture the generator draws into, and its packing into
// the LCD's byte order.
#pragma once

#include <array>
#include <cstdlib>

#include "console/lcd.h"

namespace qevgen {

class Picture {
 public:
  static constexpr int width = console::lcd_width;
  static constexpr int height = console::lcd_height;

  // Points off the screen are dropped, so outlines may run past the edge.
  void plot(int x, int y) {
    if (x >= 0 && x < width && y >= 0 && y < height) dots_[y][x] = true;
  }
  bool at(int x, int y) const { return dots_[y][x]; }

  // Bresenham's line, both ends included.
  void line(int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      plot(x0, y0);
      if (x0 == x1 && y0 == y1) return;
      const int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }

  // The same picture seen in a mirror held at its right edge.
  Picture mirrored() const {
    Picture m;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) m.dots_[y][x] = dots_[y][width - 1 - x];
    return m;
  }

  // Lays the picture into the frame buffer's byte order, ready to be copied.
  std::array<unsigned char, console::lcd_bytes> lcd_bytes() const {
    std::array<unsigned char, console::lcd_bytes> out{};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (dots_[y][x]) out[console::lcd_byte_index(x, y)] |= console::lcd_bit_mask(x);
    return out;
  }

 private:
  std::array<std::array<bool, width>, height> dots_{};
};

}  // namespace qevgen
