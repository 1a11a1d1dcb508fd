// The 128 x 64 monochrome LCD frame buffer, in the calculator's byte order.
#pragma once

#include <array>
#include <cstddef>

// One full-screen picture, 1024 bytes laid out as the frame buffer.
typedef unsigned char BMPTabType[1024];

namespace console {

inline constexpr int lcd_width = 128;
inline constexpr int lcd_height = 64;
inline constexpr std::size_t lcd_bytes = 1024;

// Pixel (X, Y) lives in bit 7 - (X mod 8) of byte 1023 - (64 * (X div 8) + Y):
// the bytes run backwards from the bottom-right corner, one 8-column strip
// after another, with the most significant bit the leftmost pixel.
constexpr std::size_t lcd_byte_index(int x, int y) { return 1023 - (64 * (x / 8) + y); }
constexpr unsigned char lcd_bit_mask(int x) { return static_cast<unsigned char>(0x80 >> (x % 8)); }

class Lcd {
 public:
  void clear() { bytes_.fill(0); }
  void copy_from(const unsigned char* bitmap);
  bool pixel(int x, int y) const { return (bytes_[lcd_byte_index(x, y)] & lcd_bit_mask(x)) != 0; }
  const std::array<unsigned char, lcd_bytes>& bytes() const { return bytes_; }
  bool operator==(const Lcd&) const = default;

 private:
  std::array<unsigned char, lcd_bytes> bytes_{};
};

// Reads a pixel of a picture stored in the frame buffer's layout.
inline bool bitmap_pixel(const unsigned char* bitmap, int x, int y) {
  return (bitmap[lcd_byte_index(x, y)] & lcd_bit_mask(x)) != 0;
}

}  // namespace console
