// Draws the desktop icons when the game is built: the intro's front view of
// the logo on a square of LCD glass in its frame, at every size the icon
// theme asks for, in the LCD's two colours. No image file is kept by hand.
//
//   gronak_icons OUT_DIR     writes OUT_DIR/NxN/gronak.png for each size
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/lcd.h"
#include "console/png.h"
#include "shell/qevmovie/qevmovie.h"

namespace {

constexpr int icon_sizes[] = {32, 64, 128, 256};

struct Box {
  int x0 = console::lcd_width, y0 = console::lcd_height, x1 = -1, y1 = -1;  // inclusive
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};

Box dark_extent(const unsigned char* picture) {
  Box b;
  for (int y = 0; y < console::lcd_height; ++y)
    for (int x = 0; x < console::lcd_width; ++x)
      if (console::bitmap_pixel(picture, x, y)) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

// One icon, row-major, 1 a dark pixel. The logo grows by whole pixels
// repeated; when it shrinks, a pixel is dark if any it stands for is, so
// that the thin outlines of the letters survive.
std::vector<std::uint8_t> draw_icon(int size, const unsigned char* logo, const Box& box) {
  std::vector<std::uint8_t> icon(static_cast<std::size_t>(size) * size, 0);
  auto set = [&](int x, int y) { icon[static_cast<std::size_t>(y) * size + x] = 1; };

  const int frame = std::max(1, size / 64);
  for (int i = 0; i < size; ++i)
    for (int t = 0; t < frame; ++t) {
      set(i, t);
      set(i, size - 1 - t);
      set(t, i);
      set(size - 1 - t, i);
    }

  // A frame's width of glass between the frame and the logo.
  const int room = size - 4 * frame;
  // Pixels of the icon over pixels of the logo, the same both ways.
  int num = room / box.width(), den = 1;
  if (num == 0) num = room, den = box.width();
  const int w = box.width() * num / den, h = (box.height() * num + den - 1) / den;
  const int left = (size - w) / 2, top = (size - h) / 2;
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u) {
      // The logo's pixels under icon pixel (u, v): [x, x_end) x [y, y_end).
      const int x = u * den / num, x_end = std::max(x + 1, ((u + 1) * den + num - 1) / num);
      const int y = v * den / num, y_end = std::max(y + 1, ((v + 1) * den + num - 1) / num);
      bool dark = false;
      for (int sy = y; sy < std::min(y_end, box.height()) && !dark; ++sy)
        for (int sx = x; sx < std::min(x_end, box.width()) && !dark; ++sx)
          dark = console::bitmap_pixel(logo, box.x0 + sx, box.y0 + sy);
      if (dark) set(left + u, top + v);
    }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const unsigned char* logo = shell::qev0;  // the front view, before the turn
  const Box box = dark_extent(logo);
  if (box.x1 < 0) {
    std::fprintf(stderr, "gronak_icons: the front view of the logo is blank\n");
    return 1;
  }
  for (const int size : icon_sizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / name;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    const std::vector<std::uint8_t> icon = draw_icon(size, logo, box);
    if (!console::write_png((dir / "gronak.png").string(), size, size, icon.data(), 1, true, error)) {
      std::fprintf(stderr, "gronak_icons: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
