/*
 * Derives a fighter's opponent, direction and column limits afresh on each call, from its type and
 * the game being played.
 */
#include "fight/sides.h"

#include "fight/fight.h"
#include "fight/game.h"

namespace fight {

Side side_of(personnage& fighter) {
  const bool two_players = versus();
  if (fighter.type == adv) return {fighter, mon_perso, -1, two_players ? 1 : 4, 21, update_player_health};
  // Any type other than adv, even an unknown one, gets player 1's side.
  return {fighter, ennemi, +1, two_players ? 21 : 18, 1, update_opponent_health};
}

bool strikes_when_drawn(const personnage& fighter) {
  return fighter.type == moi || (fighter.type == adv && game().opponent_strikes_when_drawn);
}

}  // namespace fight
