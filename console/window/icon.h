// The game's icon: the two fighters of a bout on a square of LCD glass, in
// the pixels of the game's own font, each font pixel a whole square of icon
// pixels. Drawn for the desktop's icon theme, the page and the window itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace console::window::icon {

// Every size the icon theme gets, in pixels.
inline constexpr int sizes[] = {16, 32, 48, 64, 128, 256};

// The icon at `size` (one of `sizes`): size x size pixels, row-major, 1 a
// dark pixel.
std::vector<std::uint8_t> draw(int size);

// The scalable icon: the largest size's pixels as SVG squares.
std::string svg();

}  // namespace console::window::icon
