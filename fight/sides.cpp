/*
 * Gives shared move and strike code its mirrored view of either fighter.
 */
#include "fight/sides.h"

#include "fight/fight.h"
#include "fight/game.h"

namespace fight {

Side side_of(personnage& fighter) {
  // With self at 20 and other at 2, reach() is (2 - 20) * -1 = 18.
  if (fighter.type == adv) return {fighter, mon_perso, -1, 4, 21, update_player_health};
  return {fighter, ennemi, +1, 18, 1, update_opponent_health};
}

bool strikes_when_drawn(const personnage& fighter) {
  return fighter.type == moi || (fighter.type == adv && game().opponent_strikes_when_drawn);
}

}  // namespace fight
