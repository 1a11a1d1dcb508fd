/*
 * Stores character codes in a grid behind a 1-based cursor that stays on a real cell, so put can
 * write first, then advance, wrap or scroll.
 */
#include "console/screen.h"

#include <algorithm>

namespace console {

void Screen::clear() {
  for (auto& r : cells_) r.fill(' ');
  x_ = 1;
  y_ = 1;
}

void Screen::line_feed() {
  x_ = 1;
  if (y_ < rows) {
    ++y_;
    return;
  }
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(' ');
}

void Screen::put(unsigned char code) {
  if (code == '\n') {
    line_feed();
    return;
  }
  cells_[y_ - 1][x_ - 1] = code;
  // The wrap is immediate: filling column 21 of row 3 leaves the cursor at (1, 4), so a newline
  // straight after moves on to row 5.
  if (x_ < columns)
    ++x_;
  else
    line_feed();
}

void Screen::move_to(int x, int y) {
  if (x < 1 || x > columns || y < 1 || y > rows) return;
  x_ = x;
  y_ = y;
}

std::string Screen::row(int y) const {
  // y is not checked here and must be 1 to 8.
  const auto& r = cells_[y - 1];
  return std::string(r.begin(), r.end());
}

std::string Screen::dump() const {
  std::string out;
  for (int y = 1; y <= rows; ++y) {
    if (y > 1) out += '\n';
    out += row(y);
  }
  return out;
}

}  // namespace console
