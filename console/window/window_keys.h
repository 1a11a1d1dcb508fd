// Which calculator key an SDL keyboard event stands for: the terminal's
// mapping, with characters going through the same code_for_char.
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "console/frontend.h"

namespace console::window {

// A key that types no text: the arrows (extended keys, player 2's in a
// versus match, `players` 2), F6, Enter and Esc, Tab, and the session's F2,
// F3, F4 and Home; nothing for any other.
std::optional<Key> key_for_keydown(SDL_Keycode sym, int players = 1);

// The keys of typed text (UTF-8): each character through the calculator's
// key letters, else its own code, as the terminal gives them; for two
// players through the versus table (console/keymap.h). Characters the
// calculator's read cannot give (above 255) are dropped.
std::vector<Key> keys_for_text(const char* utf8, int players = 1);

}  // namespace console::window
