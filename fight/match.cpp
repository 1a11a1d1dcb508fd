// Placeholder until the match loop lands.
#include "fight/fight.h"

namespace fight {
void fight() {}
void setscreen() {}
void update_player_health() {}
void update_opponent_health() {}
void opponent_decision() {}
void init_level() {}
void fin_jeu(int) {}
}  // namespace fight
