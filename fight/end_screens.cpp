// The end of a bout: the [EXE] prompt, the won or lost screen with a random
// comment, one level up or one life less, and the screens that end a game.
#include <cstddef>

#include "console/language/catalogue.h"
#include "console/console.h"
#include "console/keymap.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"

namespace fight {
namespace {

using console::gotoxy;
using console::locate;
using console::printf;
using console::tr;

// A comment starts on `first_row` and runs one text per row.
struct Comment {
  // The ranges are half open and meet end to end from 0 to 100, so a draw of 40 skips the row {20,
  // 40} and takes {40, 60}. A gap would leave some draws without a comment.
  int low;   // rnd from low ...
  int high;  // ... to below high
  int first_row;
  // Rows with fewer than four texts leave the rest null, which print_comment skips.
  const char* texts[4];
};

const Comment win_comments[] = {
    {0, 20, 4, {N_("Ben dis donc,       \n"), N_("j'vois meme plus les\n"), N_("morceaux !           ")}},
    {20, 40, 4, {N_("Ouh la, tape pas si \n"), N_("fort, tu risques de \n"), N_("l'abimer !           ")}},
    {40, 60, 4, {N_("Pas trop vite!      \n"), N_("Gardes-en un peu    \n"), N_("pour plus tard !     ")}},
    {60, 80, 3, {N_("Et une assiette de  \n"), N_("chair a pate, une !  ")}},
    {80, 100, 3, {N_("Du calme, c'est fini\n"), N_("ya plus que de la   \n"), N_("bouillie !           ")}},
};

const Comment loss_comments[] = {
    {0, 20, 4, {N_("Ben alors,          \n"), N_("t'a perdu la main ?  ")}},
    {20, 40, 4, {N_("Mais... t'es nul !  \n"), N_("Meme ma grand-mere  \n"), N_("elle peut faire mieux")}},
    {40, 60, 4, {N_("Et voila, je l'avais\n"), N_("dit:une calto, c'est\n"), N_("fait pour travailler!")}},
    {60, 80, 3, {N_("T'as pas honte ?    \n"), N_("Mais cogne plus fort\n"), N_("bon sang !           ")}},
    {80, 100, 3,
     {N_("Il faut t'entrainer \n"), N_("plus.Je sais pas moi\n"), N_("essaye sur le       \n"), N_("proviseur !          ")}},
};

// Printed from row 2 over the screen before, which is not cleared.
const char* const game_over_texts[] = {N_("Ben voila. T'es     \n"), N_("content de toi ?    \n"),
                                       N_("T'as TOUT FOIRE!    \n"), N_("Franchement...      \n"),
                                       N_("j'ai pitie !          ")};
// A text of 20 characters ends its row with a newline; the third fills all 21 columns and has
// none. The padding matters too, since it wipes what the earlier screen left on these rows.
const char* const champion_texts[] = {N_("Oulala, mais t'es   \n"), N_("pas un minus, toi ! \n"),
                                      N_("C'est pas possible.Ca"), N_("doit etre ta calto  \n"),
                                      N_("qui merde...         ")};

template <std::size_t N>
void print_comment(const Comment (&table)[N], int rnd) {
  for (const Comment& c : table) {
    if (!(c.low <= rnd && rnd < c.high)) continue;
    gotoxy(1, c.first_row);
    for (const char* t : c.texts)
      if (t) printf(tr(t));
  }
}

template <std::size_t N>
void print_from_row_2(const char* const (&texts)[N]) {
  gotoxy(1, 2);
  for (const char* t : texts) printf(tr(t));
}

}  // namespace

// A null `said` leaves row 3 without a message. Keys other than [EXE] are read and dropped, so one
// still being pressed from the fight does not skip the prompt.
void bout_over_prompt(const char* said) {
  console::clear_round();
  if (said) locate(1, 3, said);
  locate(1, 5, tr(N_(" Appuyez sur [EXE] ! ")));
  while (console::waitkey() != console::keycode::exe) {
  }
}

// Expects 1 for a win and 0 for a loss; with another value neither result is applied, but the key
// wait and the two checks after it still run.
void fin_jeu(int win_lose) {
  bout_over_prompt();
  const int rnd = console::random(100);
  console::cls();
  if (win_lose == 1) {
    locate(1, 1, tr(N_("       GAGNE !       ")));
    print_comment(win_comments, rnd);
    // Raised before start_of_bout, which therefore runs with the new level already set.
    level += 1;
    start_of_bout();
  }
  if (win_lose == 0) {
    locate(1, 1, tr(N_("       PERDU !       ")));
    print_comment(loss_comments, rnd);
    start_of_bout();
    mon_perso.lives -= 1;
  }
  console::waitkey();
  // Losing with one life left brings the count to 0 and lands here. Lives go back to 3 for another
  // game, and the level of -1 also keeps the champion test below from matching.
  if (mon_perso.lives == 0) {
    locate(1, 1, tr(N_("     GAME OVER      ")));
    print_from_row_2(game_over_texts);
    level = -1;
    mon_perso.lives = 3;
    console::waitkey();
  }
  // Winning at level 20 makes it 21, so this screen follows the ordinary win screen and its key
  // press. The level stays at 21 on return.
  if (level == 21) {
    locate(1, 1, tr(N_("UN NOUVEAU CHAMPION !")));
    print_from_row_2(champion_texts);
    console::waitkey();
  }
}

}  // namespace fight
