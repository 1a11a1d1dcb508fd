// The █ marker of the main menu and the help menu.
#pragma once

namespace shell {

// Draws the marker on `first_row`, lets the arrows move it between
// `first_row` and `last_row` with wrap-around (any other key redraws it in
// place), and returns the marked row on [EXE], or 0 on [ESC].
int choose_row(int first_row, int last_row);

}  // namespace shell
