// The match loop and the steps of a bout that other parts of the game call.
#pragma once

namespace fight {

// Plays bouts from the level screen of the current level to the end of the
// game, or until the player leaves with [ESC].
void fight();
// Draws the fight screen from the cursor, which callers put at (1, 1).
void setscreen();
// The health display updates: a negative health shows as "0".
void update_player_health();
void update_opponent_health();
// One opponent turn's decision: draws one roll and may change
// ennemi.action and ennemi.param.
void opponent_decision();
// Loads the current level's row of the level table.
void init_level();
// Closes a bout: 1 when the player won it, 0 when the player lost it.
void fin_jeu(int win_lose);

}  // namespace fight
