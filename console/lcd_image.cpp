#include "console/lcd_image.h"

#include "console/font.h"

namespace console {
namespace {

void draw_text(const Screen& text, LcdImage& image) {
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const font::Cell& cell = font::cell_for(text.at(column + 1, row + 1));
      for (int dy = 0; dy < glyph_height; ++dy) {
        std::uint8_t* out = &image.pixels[(row * glyph_height + dy) * lcd_width + column * glyph_width];
        const std::uint8_t bits = cell[dy];
        for (int dx = 0; dx < glyph_width; ++dx) out[dx] = (bits >> (glyph_width - 1 - dx)) & 1;
      }
    }
}

void draw_bitmap(const Lcd& lcd, LcdImage& image) {
  for (int y = 0; y < lcd_height; ++y)
    for (int x = 0; x < lcd_width; ++x) image.pixels[y * lcd_width + x] = lcd.pixel(x, y) ? 1 : 0;
}

}  // namespace

LcdImage render_lcd(const Display& display) {
  LcdImage image;
  if (display.showing_bitmap)
    draw_bitmap(display.lcd, image);
  else
    draw_text(display.text, image);
  return image;
}

}  // namespace console
