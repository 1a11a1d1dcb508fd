// Draws the desktop icons when the game is built: the two fighters of a bout
// on the LCD glass (console/window/icon.h), at every size the icon theme
// asks for and as a scalable SVG. No image file is kept by hand.
//
//   gronak_icons OUT_DIR     writes OUT_DIR/NxN/gronak.png for each size
//                            and OUT_DIR/scalable/gronak.svg
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/pictures/png.h"
#include "console/window/icon.h"

namespace icon = console::window::icon;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out(argv[1]);
  std::error_code ec;
  for (const int size : icon::sizes) {
    const std::filesystem::path dir = out / (std::to_string(size) + "x" + std::to_string(size));
    std::filesystem::create_directories(dir, ec);
    std::string error;
    const std::vector<std::uint8_t> pixels = icon::draw(size);
    if (!console::write_png((dir / "gronak.png").string(), size, size, pixels.data(), 1, true, error)) {
      std::fprintf(stderr, "gronak_icons: %s\n", error.c_str());
      return 1;
    }
  }
  std::filesystem::create_directories(out / "scalable", ec);
  std::ofstream svg(out / "scalable" / "gronak.svg", std::ios::binary | std::ios::trunc);
  svg << icon::svg();
  if (!svg.flush()) {
    std::fprintf(stderr, "gronak_icons: cannot write %s\n", (out / "scalable" / "gronak.svg").c_str());
    return 1;
  }
  return 0;
}
