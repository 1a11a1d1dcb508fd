// The calculator's text screen: 21 x 8 cells of character codes and one cursor.
#pragma once

#include <array>
#include <string>

namespace console {

inline constexpr int columns = 21;
inline constexpr int rows = 8;

class Screen {
 public:
  Screen() { clear(); }

  // All cells blank, cursor at (1, 1).
  void clear();
  // Writes one code at the cursor: '\n' is a newline, anything else a cell.
  // Column 21 wraps to the next row; leaving row 8 scrolls the screen up.
  void put(unsigned char code);
  // Cursor placement outside the screen is ignored.
  void move_to(int x, int y);

  int cursor_x() const { return x_; }
  int cursor_y() const { return y_; }
  unsigned char at(int x, int y) const { return cells_[y - 1][x - 1]; }
  // Row y (1..8) as 21 raw bytes.
  std::string row(int y) const;
  // The 8 rows joined by '\n', for tests.
  std::string dump() const;

  bool operator==(const Screen&) const = default;

 private:
  void line_feed();

  std::array<std::array<unsigned char, columns>, rows> cells_{};
  int x_ = 1;
  int y_ = 1;
};

}  // namespace console
