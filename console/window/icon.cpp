/*
 * Draws a small text scene in the game's font as a square icon, either as pixels or as SVG. A size
 * picks a row of the layout table, the row's scene is turned into font pixels and cropped to its
 * ink, and the ink is scaled and centred inside a dark frame. Both outputs go through the same
 * placing step, so the SVG matches the pixels of the largest size.
 */
#include "console/window/icon.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "console/font.h"
#include "console/lcd_image.h"

namespace console::window::icon {
namespace {

// A bout as the LCD shows it: the player's fighter punches the opponent in
// the face. The smallest icon keeps the heads and bodies only, which still
// read as the two fighters at one font pixel a pixel.
const std::vector<const char*> whole_bout = {"O_0", ") [", "M M"};
const std::vector<const char*> heads_and_bodies = {"O0", ")["};

struct Layout {
  int size;
  const std::vector<const char*>* scene;
  int frame;  // icon pixels of dark frame round the glass
  int scale;  // icon pixels a font pixel
};
// A size without a row here makes draw() throw. The largest stays last, since svg() takes the last
// row.
const Layout layouts[] = {
    {16, &heads_and_bodies, 0, 1}, {32, &whole_bout, 1, 1},  {48, &heads_and_bodies, 2, 2},
    {64, &whole_bout, 2, 2},       {128, &whole_bout, 4, 4}, {256, &whole_bout, 8, 9},
};

// The scene's text in LCD cells, cropped to its dark pixels.
struct Ink {
  int width = 0, height = 0;
  // Row by row, width x height values; at() checks no bounds, so callers test x and y first.
  std::vector<std::uint8_t> dark;
  bool at(int x, int y) const { return dark[static_cast<std::size_t>(y) * width + x] != 0; }
};

Ink ink_of(const std::vector<const char*>& scene) {
  std::size_t longest = 0;
  for (const char* row : scene) longest = std::max(longest, std::char_traits<char>::length(row));
  const int w = static_cast<int>(longest) * glyph_width, h = static_cast<int>(scene.size()) * glyph_height;
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(w) * h, 0);
  // The bounds start inside out, so that the first dark pixel sets all four.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int row = 0; row < static_cast<int>(scene.size()); ++row)
    for (int column = 0; scene[row][column]; ++column) {
      const font::Cell& cell = font::cell_for(static_cast<unsigned char>(scene[row][column]));
      for (int dy = 0; dy < glyph_height; ++dy)
        for (int dx = 0; dx < glyph_width; ++dx) {
          // A glyph row holds its leftmost pixel in the highest of its glyph_width bits.
          if (!((cell[dy] >> (glyph_width - 1 - dx)) & 1)) continue;
          const int x = column * glyph_width + dx, y = row * glyph_height + dy;
          cells[static_cast<std::size_t>(y) * w + x] = 1;
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
  Ink ink;
  ink.width = x1 - x0 + 1;
  ink.height = y1 - y0 + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) ink.dark.push_back(cells[static_cast<std::size_t>(y) * w + x]);
  return ink;
}

const Layout& layout_for(int size) {
  for (const Layout& l : layouts)
    if (l.size == size) return l;
  throw std::invalid_argument("no icon of size " + std::to_string(size));
}

// Where the scene's top left corner lands: centred, on whole pixels.
struct Placed {
  Ink ink;
  int scale, left, top;
};
Placed place(const Layout& l) {
  Placed p{ink_of(*l.scene), l.scale, 0, 0};
  p.left = (l.size - p.ink.width * l.scale) / 2;
  p.top = (l.size - p.ink.height * l.scale) / 2;
  // Centring makes the opposite margins equal or one pixel wider, so left and top are enough to
  // test. At size 256 (frame 8, scale 9), ink 26 font pixels wide gives left = (256 - 234) / 2 =
  // 11 and fits; 27 would give 6 and throw.
  if (p.left < l.frame || p.top < l.frame) throw std::logic_error("the icon's scene does not fit inside its frame");
  return p;
}

}  // namespace

std::vector<std::uint8_t> draw(int size) {
  const Layout& l = layout_for(size);
  const Placed p = place(l);
  std::vector<std::uint8_t> icon(static_cast<std::size_t>(size) * size, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // With a frame of 0 none of these tests holds, and the glass reaches the edge.
      const bool frame = x < l.frame || y < l.frame || x >= size - l.frame || y >= size - l.frame;
      const int u = x - p.left, v = y - p.top;
      // The signs are tested before dividing, because -1 / 9 is 0 and would repeat the first
      // column left of the scene. At scale 9, u = 17 falls in font pixel 1.
      const bool ink = u >= 0 && v >= 0 && u < p.ink.width * p.scale && v < p.ink.height * p.scale &&
                       p.ink.at(u / p.scale, v / p.scale);
      icon[static_cast<std::size_t>(y) * size + x] = frame || ink ? 1 : 0;
    }
  return icon;
}

std::string svg() {
  const Layout& l = layouts[std::size(layouts) - 1];
  const Placed p = place(l);
  const auto hex = [](std::uint32_t rgb) {
    // Room for '#', six digits and the closing null, so a colour must fit in 24 bits.
    char s[8];
    std::snprintf(s, sizeof s, "#%06x", static_cast<unsigned>(rgb));
    return std::string(s);
  };
  const std::string n = std::to_string(l.size), f = std::to_string(l.frame),
                    inner = std::to_string(l.size - 2 * l.frame);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + n + ' ' + n + "\" width=\"" + n +
                    "\" height=\"" + n + "\" shape-rendering=\"crispEdges\">\n";
  out += "<title>GRONAK</title>\n";
  // The dark square covers everything and the light one is laid over it, leaving the frame: at 256
  // with a frame of 8, the glass is 240 wide.
  out += "<rect width=\"" + n + "\" height=\"" + n + "\" fill=\"" + hex(lcd_dark_rgb) + "\"/>\n";
  out += "<rect x=\"" + f + "\" y=\"" + f + "\" width=\"" + inner + "\" height=\"" + inner + "\" fill=\"" +
         hex(lcd_light_rgb) + "\"/>\n";
  out += "<g fill=\"" + hex(lcd_dark_rgb) + "\">\n";
  // One rectangle for each run of dark font pixels along a row.
  for (int v = 0; v < p.ink.height; ++v)
    for (int u = 0; u < p.ink.width;) {
      if (!p.ink.at(u, v)) {
        ++u;
        continue;
      }
      // The width is tested before at(), which would otherwise read into the next row. A run over
      // font pixels 2 to 4 at scale 9 becomes one rectangle 27 wide, starting 18 right of the
      // scene's left edge.
      int end = u;
      while (end < p.ink.width && p.ink.at(end, v)) ++end;
      out += "<rect x=\"" + std::to_string(p.left + u * p.scale) + "\" y=\"" + std::to_string(p.top + v * p.scale) +
             "\" width=\"" + std::to_string((end - u) * p.scale) + "\" height=\"" + std::to_string(p.scale) +
             "\"/>\n";
      u = end;
    }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace console::window::icon
