// Which calculator key a key read from the terminal stands for.
#pragma once

#include <optional>

#include "console/frontend.h"

namespace console::term {

// A function key as ncurses names it (KEY_UP, KEY_F(6) ...): the arrows are
// extended keys (player 2's in a versus match, `players` 2), keypad Enter is
// [EXE], F6 the panic key; F2, F3, F4 and Home are the session's commands;
// any other is dropped (nothing).
std::optional<Key> key_for_function(int curses_key, int players = 1);

// A character key: through the calculator's key letters, else its own code;
// for two players, through the versus table (console/keymap.h). Codes the
// calculator's read cannot give (0, which would pose as the lead of an
// extended key, and anything above 255) are dropped.
std::optional<Key> key_for_character(unsigned long ch, int players = 1);

// Teaches ncurses the usual escape sequences of the arrows and F6 that the
// terminal's description may leave out, after keypad mode is on.
void define_common_keys();

// Puts the current ncurses screen's keyboard in the game's modes: keys one
// at a time without echo, escape sequences decoded (keypad mode and the
// common sequences above), reads that never wait.
void set_up_keyboard();

// The next key the current ncurses screen has, without waiting: escape
// sequences decoded by ncurses, characters from UTF-8 in a UTF-8 locale
// (else a byte is a character), then mapped by the two functions above.
// Keys that stand for no calculator key, and bytes that make no character,
// are read and dropped.
std::optional<Key> next_key(int players = 1);

}  // namespace console::term
