// The end of a bout: the [EXE] prompt, the won or lost screen with a random
// comment, one level up or one life less, and the screens that end a game.
#include <cstddef>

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

// A comment starts on `first_row` and runs one text per row.
struct Comment {
  int low;   // rnd from low ...
  int high;  // ... to below high
  int first_row;
  const char* texts[4];
};

const Comment win_comments[] = {
    {0, 20, 4, {"Ben dis donc,       \n", "j'vois meme plus les\n", "morceaux !           "}},
    {20, 40, 4, {"Ouh la, tape pas si \n", "fort, tu risques de \n", "l'abimer !           "}},
    {40, 60, 4, {"Pas trop vite!      \n", "Gardes-en un peu    \n", "pour plus tard !     "}},
    {60, 80, 3, {"Et une assiette de  \n", "chair a pate, une !  "}},
    {80, 100, 3, {"Du calme, c'est fini\n", "ya plus que de la   \n", "bouillie !           "}},
};

const Comment loss_comments[] = {
    {0, 20, 4, {"Ben alors,          \n", "t'a perdu la main ?  "}},
    {20, 40, 4, {"Mais... t'es nul !  \n", "Meme ma grand-mere  \n", "elle peut faire mieux"}},
    {40, 60, 4, {"Et voila, je l'avais\n", "dit:une calto, c'est\n", "fait pour travailler!"}},
    {60, 80, 3, {"T'as pas honte ?    \n", "Mais cogne plus fort\n", "bon sang !           "}},
    {80, 100, 3,
     {"Il faut t'entrainer \n", "plus.Je sais pas moi\n", "essaye sur le       \n", "proviseur !          "}},
};

// Printed from row 2 over the screen before, which is not cleared.
const char* const game_over_texts[] = {"Ben voila. T'es     \n", "content de toi ?    \n",
                                       "T'as TOUT FOIRE!    \n", "Franchement...      \n",
                                       "j'ai pitie !          "};
const char* const champion_texts[] = {"Oulala, mais t'es   \n", "pas un minus, toi ! \n",
                                      "C'est pas possible.Ca", "doit etre ta calto  \n",
                                      "qui merde...         "};

template <std::size_t N>
void print_comment(const Comment (&table)[N], int rnd) {
  for (const Comment& c : table) {
    if (!(c.low <= rnd && rnd < c.high)) continue;
    gotoxy(1, c.first_row);
    for (const char* t : c.texts)
      if (t) printf(t);
  }
}

template <std::size_t N>
void print_from_row_2(const char* const (&texts)[N]) {
  gotoxy(1, 2);
  for (const char* t : texts) printf(t);
}

}  // namespace

void bout_over_prompt() {
  console::clear_round();
  locate(1, 5, " Appuyez sur [EXE] ! ");
  while (console::waitkey() != console::keycode::exe) {
  }
}

void fin_jeu(int win_lose) {
  bout_over_prompt();
  const int rnd = console::random(100);
  console::cls();
  if (win_lose == 1) {
    locate(1, 1, "       GAGNE !       ");
    print_comment(win_comments, rnd);
    level += 1;
    start_of_bout();
  }
  if (win_lose == 0) {
    locate(1, 1, "       PERDU !       ");
    print_comment(loss_comments, rnd);
    start_of_bout();
    mon_perso.lives -= 1;
  }
  console::waitkey();
  if (mon_perso.lives == 0) {
    locate(1, 1, "     GAME OVER      ");
    print_from_row_2(game_over_texts);
    level = -1;
    mon_perso.lives = 3;
    console::waitkey();
  }
  if (level == 21) {
    locate(1, 1, "UN NOUVEAU CHAMPION !");
    print_from_row_2(champion_texts);
    console::waitkey();
  }
}

}  // namespace fight
