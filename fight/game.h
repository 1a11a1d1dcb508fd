// What a game against the computer and a versus match do each their own
// way. The one match loop asks the game being played and cannot tell which
// it is: the fighter `ennemi` is driven by the computer's decision and
// action on its turns, or by player 2's keys (player 1's moves mirrored).
#pragma once

#include "fight/personnage.h"

namespace fight {

struct Game {
  // The driver of `ennemi`: its part of a tick before both fighters are
  // drawn (`tempo` counts the bout's ticks), and after player 1's key; false
  // there when it leaves for the menu.
  void (*opponent_turn)(int& tempo);
  bool (*opponent_keys)();
  // Its strike pose is resolved when it is drawn, as player 1's is.
  bool opponent_strikes_when_drawn;
  // The screen before a bout, which waits for a key, and what the bout
  // needs loaded.
  void (*before_bout)();
  // Closes a bout: 1 won by player 1, 0 lost by player 1.
  void (*close_bout)(int win_lose);
  // True once the game has been won or lost as a whole.
  bool (*over)();
  // Row 1 of the fight screen.
  void (*banner)();
};

extern const Game against_computer;
extern const Game versus_match;
// The game being played.
const Game& game();

// A player's poll in a bout and, if it found a key, the key read and acted
// on for `self`, that player's fighter: false when it leaves for the menu.
bool player_key(personnage& self, int player);

}  // namespace fight
