// Which keys of a computer keyboard stand for the calculator's keys, and in
// a versus match whose they are: one table for every front end.
#pragma once

#include "console/frontend.h"

namespace console {

// Key codes the game reads (what waitkey returns).
namespace keycode {
inline constexpr int esc = 1, exe = 28, ctrl = 29, optn = 58, f6 = 64, vars = 70, up = 72, left = 75,
                     right = 77, down = 80, caret = 94;
}

// The legend under the screen, also printed by --help: entries "key:CALC"
// parted by single blanks, where a narrow terminal wraps it. The versus
// legend names each player's keys, each line opened by whose they are:
// player 1's steps and four strikes, then player 2's the same way (the arrow
// keys among them), then the keys both share.
extern const char* const key_legend;
extern const char* const versus_key_legend;
// The legend for `players` players (1 or 2).
const char* legend_for(int players);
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

// A character typed on the keyboard, for `players` players. For one, every
// key is player 1's, through code_for_char. For two, one keyboard is shared
// (the same letters on QWERTY, QWERTZ and AZERTY keyboards):
//   player 1, left hand:  s f step, r [CTRL], t [OPTN], d [VARS], e [^]
//   player 2, right hand: j l step (and the arrows), i [CTRL], o [OPTN],
//                         k [VARS], u or ^ [^]
// small or capital; Enter, Esc and p stay what they are, and any other
// character gives its own code, player 1's.
Key key_for_char(int ch, int players);

// An arrow key of the keyboard (code is its calculator code): player 1's
// against the computer, player 2's in a versus match.
Key key_for_arrow(int code, int players);

}  // namespace console
