// A fighter and the one it faces, as player 1's moves and strikes see them:
// player 2's in a versus match are the same code with the side swapped.
#pragma once

#include "fight/personnage.h"

namespace fight {

struct Side {
  personnage& self;
  personnage& other;
  int facing;   // +1: faces right, towards column 21 (`mon_perso`); -1: faces left
  // The column it never steps past towards the other: 18, or 4, the columns
  // that keep the player out of the computer's corner; in a versus match its
  // own edge's opposite, so that only the gap to the other fighter stops it.
  int nearest;
  int edge;     // its own end of the arena: 1, or 21
  void (*show_other_health)();
  // Columns from it to the other fighter, counted the way it faces.
  int reach() const { return (other.posx - self.posx) * facing; }
};

// The side of `mon_perso` or of `ennemi`.
Side side_of(personnage& fighter);

// Whether `fighter`'s strike pose is resolved when it is drawn, as player
// 1's always is: player 2's too, while the computer's fighter resolves its
// strikes in its own action.
bool strikes_when_drawn(const personnage& fighter);

}  // namespace fight
