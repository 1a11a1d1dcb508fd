// The match loop and the steps of a bout that other parts of the game call.
#pragma once

namespace fight {

class personnage;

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
// The first steps of closing any bout: the arena blanked, the [EXE] prompt,
// and keys read until [EXE]; `said`, when given, is a whole row written on
// row 3 above the prompt.
void bout_over_prompt(const char* said = nullptr);

// The two halves of personnage::affKraTK, for the tick of a versus match,
// which draws both fighters before either strike is resolved: the fighter in
// its pose, and, for a fighter whose strike poses are resolved when drawn,
// that strike against the other.
void draw_fighter(const personnage& fighter);
void resolve_strike(personnage& fighter);

// Which game the program plays, set once at its start from what it asks its
// input: a game against the computer (as at the program's start), or a
// versus match, best of three bouts, in which player 2's keys drive `ennemi`.
void set_versus(bool versus);
bool versus();
// A versus match's score: the bouts won by `mon_perso` (manches[moi]) and by
// `ennemi` (manches[adv]); both 0 outside a match.
extern int manches[2];
// The bouts a player wins the match with.
inline constexpr int manches_du_match = 2;
// Closes a bout of a versus match, as fin_jeu does one against the computer.
void fin_manche(int win_lose);

}  // namespace fight
