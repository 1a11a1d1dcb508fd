/*
 * Blocks on key codes, moving a marker along one fixed column until a key leaves the loop.
 */
#include "shell/marker.h"

#include "console/console.h"
#include "console/keymap.h"

namespace shell {
namespace {

namespace key = console::keycode;
constexpr int marker = 219;
constexpr int marker_column = 3;

void draw_marker(int row) {
  console::gotoxy(marker_column, row);
  console::putch(marker);
}

}  // namespace

int choose_row(int first_row, int last_row) {
  int posmenu = first_row;
  draw_marker(posmenu);
  for (;;) {
    const int code = console::waitkey();
    if (code == key::esc) return 0;
    if (code == key::exe) return posmenu;
    if (code == key::up || code == key::down) {
      console::locate(marker_column, posmenu, " ");
      posmenu += code == key::up ? -1 : 1;
    }
    // With rows 3 to 6, down from 6 gives 7 and wraps to 3; up from 3 gives 2 and wraps to 6.
    if (posmenu == last_row + 1) posmenu = first_row;
    if (posmenu == first_row - 1) posmenu = last_row;
    draw_marker(posmenu);
  }
}

}  // namespace shell
