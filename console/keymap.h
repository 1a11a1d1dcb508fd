// Which keys of a computer keyboard stand for the calculator's keys.
#pragma once

namespace console {

// Key codes the game reads (what waitkey returns).
namespace keycode {
inline constexpr int esc = 1, exe = 28, ctrl = 29, optn = 58, f6 = 64, vars = 70, up = 72, left = 75,
                     right = 77, down = 80, caret = 94;
}

// The legend under the screen, also printed by --help: entries "key:CALC"
// parted by single blanks, where a narrow terminal wraps it.
extern const char* const key_legend;
// The session's keys in a game, which a legend adds where there is room.
// This one and the next are the player's words, shown through tr(): entries
// "key:what" parted by single blanks, each at most a row of the LCD.
extern const char* const session_legend;
// A playback's keys, which its legend names instead of the game's.
extern const char* const playback_legend;

// The raw code a character key gives: the letters that stand for calculator
// keys, small or capital, give those keys' codes; any other key gives its own
// character code.
int code_for_char(int ch);

}  // namespace console
