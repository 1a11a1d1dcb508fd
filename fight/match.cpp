// The match loop: bouts from the level screen to the end of the game, the
// ticks of a bout, the player's keys, the fight screen and its health display.
#include "console/catalogue.h"
#include "console/console.h"
#include "console/keymap.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "shell/shell.h"

namespace fight {
namespace {

using console::gotoxy;
using console::locate;
using console::printf;
using console::tr;
namespace key = console::keycode;

// The four strike keys only choose the pose; it is thrown on the next drawing.
struct StrikeKey {
  int code;
  type_position pose;
};
constexpr StrikeKey strike_keys[] = {
    {key::ctrl, tete}, {key::optn, poing}, {key::vars, pied}, {key::caret, pied_tete}};

void step_left() {
  mon_perso.posx -= 1;
  if (mon_perso.posx == 0) mon_perso.posx = 1;
  mon_perso.position = debout;
  mon_perso.action = fuite;
  mon_perso.coup_spe = 1;
}

// The player may not come closer than two columns from the opponent, nor go
// past column 18.
void step_right() {
  mon_perso.posx += 1;
  if (mon_perso.posx == ennemi.posx - 1) mon_perso.posx -= 1;
  if (mon_perso.posx > 18) mon_perso.posx = 18;
  mon_perso.position = debout;
  mon_perso.action = inactif;
  mon_perso.coup_spe = 1;
}

// Acts on a key read during a bout; false when the player leaves for the menu.
bool act_on(int code) {
  if (code == key::esc) return false;
  for (const StrikeKey& s : strike_keys)
    if (code == s.code) mon_perso.position = s.pose;
  if (code == key::left) step_left();
  if (code == key::right) step_right();
  if (code == key::f6) {
    shell::pause();
    console::cls();
    setscreen();
  }
  return true;
}

void level_screen() {
  gotoxy(1, 1);
  printf(tr(N_("      Level : %i     ")), level);
  gotoxy(1, 4);
  printf(tr(N_("      Vies : %i      ")), mon_perso.lives);
}

// Runs ticks until a fighter is down (true) or the player leaves (false).
bool play_bout() {
  int tempo = 0;
  for (;;) {
    if (ennemi.health < 1 || mon_perso.health < 1) return true;
    if (tempo == vitesse_du_jeu) tempo = 0;
    if (tempo == 0) {
      opponent_decision();
      console::clear_round();
      ennemi.faire_action();
    }
    tempo = tempo + 1;
    mon_perso.affKraTK();
    ennemi.affKraTK();
    // The tick's wait: one fixed length keeps the levels' relative paces. It
    // comes once both fighters are drawn, so the screen shown while waiting
    // is the drawn arena, never the arena a key has just blanked; keys
    // pressed meanwhile are read right after it.
    console::tick_wait();
    if (console::kbhit()) {
      const int code = console::waitkey();
      console::clear_round();
      if (!act_on(code)) return false;
    }
  }
}

}  // namespace

void fight() {
  for (;;) {
    if (ennemi.health < 1) fin_jeu(1);
    if (mon_perso.health < 1) fin_jeu(0);
    if (level == 21 || level == -1) {
      start_of_bout();
      level = 0;
      return;
    }
    console::cls();
    if (level == 0) level = 1;
    level_screen();
    init_level();
    console::waitkey();
    console::randomize();
    console::cls();
    setscreen();
    if (!play_bout()) return;
  }
}

void setscreen() {
  printf(tr(N_("***** Level %i *****\n")), level);
  printf(tr(N_("     <<Health>>    \n")));
  for (int i = 0; i < 4; ++i) printf("\n");
  printf("ZZZZZZZZZZZZZZZZZZZZZ");
  locate(2, 2, "   ");
  gotoxy(2, 2);
  printf("%i", mon_perso.health);
  locate(19, 2, "   ");
  gotoxy(18, 2);
  printf("%i", ennemi.health);
}

namespace {

// Blanks one side's field, then writes its health there, or "0" when it is
// negative: only the display is held at 0, the stored health stays as it is.
void show_health(int health, int blank_column, const char* blanks, int column) {
  locate(blank_column, 2, blanks);
  if (health >= 0) {
    gotoxy(column, 2);
    printf("%i", health);
  }
  if (health < 0) {
    gotoxy(column, 2);
    printf("0");
  }
}

}  // namespace

void update_player_health() { show_health(mon_perso.health, 2, "   ", 2); }
void update_opponent_health() { show_health(ennemi.health, 19, "  ", 18); }

}  // namespace fight
