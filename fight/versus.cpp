// A versus match: two players on one machine, best of three bouts. Player 2
// drives `ennemi` with player 1's moves and rules, mirrored; both strike with
// player 1's strength, and no computer decision runs. Before each bout a
// screen says which bout it is and the score; after the last, the winner.
#include "console/language/catalogue.h"
#include "console/console.h"
#include "fight/fight.h"
#include "fight/game.h"
#include "fight/personnage.h"
#include "fight/tuning.h"

namespace fight {

int manches[2] = {0, 0};

namespace {

using console::gotoxy;
using console::locate;
using console::printf;
using console::tr;

// Every text of a versus match's own screens, each a whole row of the
// screen, printed as the level screen's are.
const char* const bout_text = N_("      Manche : %i     ");    // row 1, the bout's number
const char* const score_text = N_("    Score : %i - %i    ");  // row 4; player 1's bouts first
const char* const banner_text = N_("***** Manche %i *****\n");  // row 1 of the fight screen
const char* const winner_texts[2] = {N_("  JOUEUR 1 GAGNE !   "), N_("  JOUEUR 2 GAGNE !   ")};
// Row 3 of a bout's end, over the [EXE] prompt: who took the bout.
const char* const bout_taken_texts[2] = {N_(" Manche au JOUEUR 1  "), N_(" Manche au JOUEUR 2  ")};
// Under the winner and the score, from row 5: by the bouts the loser won.
const char* const winner_comments[manches_du_match][3] = {
    {N_("Deux manches a zero,\n"), N_("sans appel !         ")},
    {N_("C'etait serre, mais \n"), N_("le perdant paye les \n"), N_("croissants !         ")},
};

int bout_number() { return manches[moi] + manches[adv] + 1; }

// Player 2 has no turn of its own, only its keys. What it does instead is
// the computer's turn's blanking of the arena, on every tick: no computer
// turn would ever wipe a withdrawn strike's glyph until somebody pressed a key.
void blank_arena(int& /*tempo*/) { console::clear_round(); }

bool player_2_key() { return player_key(ennemi, 2); }

void bout_screen() {
  // Both players strike as hard: player 1's strength, never the level table's.
  ennemi.puissance = mon_perso.puissance;
  gotoxy(1, 1);
  printf(tr(bout_text), bout_number());
  gotoxy(1, 4);
  printf(tr(score_text), manches[moi], manches[adv]);
  console::waitkey();
}

bool match_won() { return manches[moi] == manches_du_match || manches[adv] == manches_du_match; }

void bout_banner() { printf(tr(banner_text), bout_number()); }

void winner_screen() {
  const int winner = manches[moi] == manches_du_match ? moi : adv;
  const int loser_won = manches[winner == moi ? adv : moi];
  console::cls();
  locate(1, 1, tr(winner_texts[winner]));
  gotoxy(1, 3);
  printf(tr(score_text), manches[moi], manches[adv]);
  gotoxy(1, 5);
  for (const char* t : winner_comments[loser_won])
    if (t) printf(tr(t));
  console::waitkey();
}

}  // namespace

const Game versus_match{blank_arena, player_2_key, true, bout_screen, fin_manche, match_won, bout_banner};

// The bout's end waits for [EXE] as a game against the computer does, from
// either player; both down in the same tick is player 1's bout, whose strike
// was resolved first, as against the computer.
void fin_manche(int win_lose) {
  const int taker = win_lose == 1 ? moi : adv;
  bout_over_prompt(tr(bout_taken_texts[taker]));
  manches[taker] += 1;
  start_of_bout();
  if (match_won()) winner_screen();
}

}  // namespace fight
