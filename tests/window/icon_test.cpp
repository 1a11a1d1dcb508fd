// The game's icon: the two fighters of a bout in the font's pixels on LCD
// glass. The two smallest sizes are golden pictures in tests/lcd/ (plain
// PBM); every larger one is the same fighters at a whole scale, and the SVG
// paints the largest one's pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/window/icon.h"

namespace {

namespace icon = console::window::icon;
using Pixels = std::vector<std::uint8_t>;

std::string to_pbm(const Pixels& dark, int size) {
  std::string out = "P1\n" + std::to_string(size) + ' ' + std::to_string(size) + '\n';
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) out += dark[static_cast<std::size_t>(y) * size + x] ? '1' : '0';
    out += '\n';
  }
  return out;
}

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The dark pixels inside the frame, cropped, and the frame's width.
struct Scene {
  int frame = 0, width = 0, height = 0;
  Pixels dark;
  bool at(int x, int y) const { return dark[static_cast<std::size_t>(y) * width + x] != 0; }
};

Scene scene_of(const Pixels& p, int size) {
  Scene s;
  while (s.frame < size / 2 && p[static_cast<std::size_t>(s.frame) * size + size / 2]) ++s.frame;
  int x0 = size, y0 = size, x1 = -1, y1 = -1;
  for (int y = s.frame; y < size - s.frame; ++y)
    for (int x = s.frame; x < size - s.frame; ++x)
      if (p[static_cast<std::size_t>(y) * size + x])
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  s.width = x1 - x0 + 1;
  s.height = y1 - y0 + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) s.dark.push_back(p[static_cast<std::size_t>(y) * size + x]);
  return s;
}

// The scene with each k x k square as one pixel; false if a square is not
// all of one colour.
bool shrink(const Scene& s, int k, Scene& out) {
  if (s.width % k || s.height % k) return false;
  out = {s.frame, s.width / k, s.height / k, {}};
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const bool dark = s.at(x * k, y * k);
      for (int dy = 0; dy < k; ++dy)
        for (int dx = 0; dx < k; ++dx)
          if (s.at(x * k + dx, y * k + dy) != dark) return false;
      out.dark.push_back(dark);
    }
  return true;
}

TEST(Icon, TheSmallestSizesAreTheirGoldenPictures) {
  const bool write = std::getenv("GRONAK_WRITE_GOLDENS") != nullptr;
  for (const int size : {16, 32}) {
    const std::string path = std::string(GRONAK_SOURCE_DIR) + "/tests/lcd/icon-" + std::to_string(size) + ".pbm";
    const std::string got = to_pbm(icon::draw(size), size);
    if (write)
      std::ofstream(path) << got;
    else
      EXPECT_EQ(got, read(path)) << "the " << size << " px icon differs from " << path;
  }
  if (write) GTEST_SKIP() << "wrote the golden icons instead of comparing with them";
}

TEST(Icon, EveryLargerSizeIsTheSameFightersAtAWholeScaleInAFrame) {
  const Scene bout = scene_of(icon::draw(32), 32), heads = scene_of(icon::draw(16), 16);
  for (const int size : icon::sizes) {
    SCOPED_TRACE(size);
    const Pixels p = icon::draw(size);
    ASSERT_EQ(p.size(), static_cast<std::size_t>(size) * size);
    const Scene s = scene_of(p, size);
    // Same fighters as the 32 px icon (or, where the legs do not fit, the
    // 16 px one's heads and bodies), each font pixel a whole square.
    const Scene& like = s.height % bout.height == 0 ? bout : heads;
    const int k = s.height / like.height;
    ASSERT_GE(k, 1);
    Scene shrunk;
    ASSERT_TRUE(shrink(s, k, shrunk)) << "font pixels are not whole " << k << " x " << k << " squares";
    EXPECT_TRUE(shrunk.width == like.width && shrunk.dark == like.dark) << "not the same fighters";
    // From 32 px on, a frame, and glass all round the fighters inside it
    // (at 16 px the fighters take every row).
    if (size >= 32) {
      EXPECT_GE(s.frame, 1);
      EXPECT_GE((size - s.height) / 2, s.frame + k) << "the fighters touch the frame";
    }
    EXPECT_GE(s.height * 2, size) << "the fighters are lost in the glass";
  }
}

TEST(Icon, TheScalableOnePaintsTheLargestOnesPixels) {
  const int size = icon::sizes[std::size(icon::sizes) - 1];
  const std::string svg = icon::svg();
  Pixels painted(static_cast<std::size_t>(size) * size, 0);
  const std::regex rect(R"re(<rect (?:x="(\d+)" y="(\d+)" )?width="(\d+)" height="(\d+)"(?: fill="(#[0-9a-f]{6})")?/>)re");
  int rects = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it, ++rects) {
    const std::smatch& m = *it;
    const int x = m[1].matched ? std::stoi(m[1]) : 0, y = m[2].matched ? std::stoi(m[2]) : 0;
    // The dark squares are in a group of the dark colour; the glass is light.
    const bool dark = !m[5].matched || m[5] == "#222e31";
    for (int v = y; v < y + std::stoi(m[4]); ++v)
      for (int u = x; u < x + std::stoi(m[3]); ++u) painted.at(static_cast<std::size_t>(v) * size + u) = dark;
  }
  ASSERT_GT(rects, 2);
  EXPECT_NE(svg.find("viewBox=\"0 0 256 256\""), std::string::npos);
  EXPECT_TRUE(painted == icon::draw(size)) << "the SVG's squares are not the icon's pixels";
}

}  // namespace
