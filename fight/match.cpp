// The match loop: bouts from the level screen to the end of the game, the
// ticks of a bout, the player's keys, the fight screen and its health display.
#include "console/language/catalogue.h"
#include "console/console.h"
#include "console/keymap.h"
#include "fight/fight.h"
#include "fight/game.h"
#include "fight/personnage.h"
#include "fight/sides.h"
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

// A step towards the other fighter. Player 1 may not come closer than two
// columns from the opponent, nor go past column 18; player 2, mirrored, not
// past column 4. In a versus match only the gap holds, for both alike.
void step_towards(personnage& self) {
  const Side s = side_of(self);
  self.posx += s.facing;
  if (self.posx == s.other.posx - s.facing) self.posx -= s.facing;
  if ((self.posx - s.nearest) * s.facing > 0) self.posx = s.nearest;
  self.position = debout;
  self.action = inactif;
  self.coup_spe = 1;
}

// A step back, which stops at the fighter's own end of the arena.
void step_back(personnage& self) {
  const Side s = side_of(self);
  self.posx -= s.facing;
  if (self.posx == s.edge - s.facing) self.posx = s.edge;
  self.position = debout;
  self.action = fuite;
  self.coup_spe = 1;
}

// An arrow steps the fighter that way: towards the other, or back.
void step(personnage& self, int way) {
  if (way == side_of(self).facing)
    step_towards(self);
  else
    step_back(self);
}

// Acts on a key read during a bout; false when the player leaves for the menu.
bool act_on(personnage& self, int code) {
  if (code == key::esc) return false;
  for (const StrikeKey& s : strike_keys)
    if (code == s.code) self.position = s.pose;
  if (code == key::left) step(self, -1);
  if (code == key::right) step(self, +1);
  if (code == key::f6) {
    shell::pause();
    console::cls();
    setscreen();
  }
  return true;
}

// Runs ticks until a fighter is down (true) or a player leaves (false).
bool play_bout() {
  int tempo = 0;
  for (;;) {
    if (ennemi.health < 1 || mon_perso.health < 1) return true;
    game().opponent_turn(tempo);
    if (game().opponent_strikes_when_drawn) {
      // Two players: both on the arena before either strike is resolved, so
      // that each strike's pause shows the other fighter, whoever throws it.
      draw_fighter(mon_perso);
      draw_fighter(ennemi);
      resolve_strike(mon_perso);
      resolve_strike(ennemi);
    } else {
      mon_perso.affKraTK();
      ennemi.affKraTK();
    }
    // The tick's wait: one fixed length keeps the levels' relative paces. It
    // comes once both fighters are drawn, so the screen shown while waiting
    // is the drawn arena, never the arena a key has just blanked; keys
    // pressed meanwhile are read right after it. Two fighters standing with
    // no computer to move them make a quiet tick: only a key changes it.
    console::tick_wait(game().opponent_strikes_when_drawn && mon_perso.position == debout &&
                       ennemi.position == debout);
    if (!player_key(mon_perso, 1)) return false;
    if (!game().opponent_keys()) return false;
  }
}

// ------------------------------------------------ a game against the computer

// The computer's turn, on the first tick of a bout and then every
// vitesse_du_jeu ticks: its decision and its action.
void computer_turn(int& tempo) {
  if (tempo == vitesse_du_jeu) tempo = 0;
  if (tempo == 0) {
    opponent_decision();
    console::clear_round();
    ennemi.faire_action();
  }
  tempo = tempo + 1;
}

bool no_keys() { return true; }

void level_screen() {
  gotoxy(1, 1);
  printf(tr(N_("      Level : %i     ")), level);
  gotoxy(1, 4);
  printf(tr(N_("      Vies : %i      ")), mon_perso.lives);
  init_level();
  console::waitkey();
}

bool game_won_or_lost() { return level == 21 || level == -1; }

void level_banner() { printf(tr(N_("***** Level %i *****\n")), level); }

const Game* playing = &against_computer;

}  // namespace

const Game against_computer{computer_turn, no_keys, false, level_screen, fin_jeu, game_won_or_lost, level_banner};

const Game& game() { return *playing; }
void set_versus(bool versus) { playing = versus ? &versus_match : &against_computer; }
bool versus() { return playing == &versus_match; }

bool player_key(personnage& self, int player) {
  if (!console::kbhit(player)) return true;
  const int code = console::waitkey(player);
  console::clear_round();
  return act_on(self, code);
}

void fight() {
  for (;;) {
    if (ennemi.health < 1) game().close_bout(1);
    if (mon_perso.health < 1) game().close_bout(0);
    if (game().over()) {
      start_of_bout();
      level = 0;
      manches[moi] = manches[adv] = 0;
      return;
    }
    console::cls();
    if (level == 0) level = 1;
    game().before_bout();
    console::randomize();
    console::cls();
    setscreen();
    if (!play_bout()) return;
  }
}

void setscreen() {
  game().banner();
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
