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

// A byte of the frame buffer at a time: eight pixels of one row, leftmost in
// the most significant bit (see console/lcd.h for where each byte lies).
void draw_bitmap(const Lcd& lcd, LcdImage& image) {
  const auto& bytes = lcd.bytes();
  for (int strip = 0; strip < lcd_width / 8; ++strip)
    for (int y = 0; y < lcd_height; ++y) {
      const unsigned char bits = bytes[lcd_byte_index(strip * 8, y)];
      std::uint8_t* out = &image.pixels[y * lcd_width + strip * 8];
      for (int bit = 0; bit < 8; ++bit) out[bit] = (bits >> (7 - bit)) & 1;
    }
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
