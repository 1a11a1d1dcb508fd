// The opponent's action step: one step of its behaviour per turn, and the
// strike it throws once it stands two columns from the player.
#include "console/console.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"

namespace fight {
namespace {

// The opponent's strike, chosen from its own combination state so that every
// strike continues a combination. A state with two choices draws a number:
// below 50 the first.
struct StrikeChoice {
  int coup_spe;
  bool drawn;
  type_position low;
  type_position high;
};

constexpr StrikeChoice strike_choices[] = {
    {1, true, poing, tete},      {2, true, poing, tete},   {3, true, pied, pied_tete},
    {6, false, tete, tete},      {11, false, poing, poing}, {12, false, pied_tete, pied_tete},
};

void choose_strike(personnage& striker) {
  for (const StrikeChoice& c : strike_choices) {
    if (c.coup_spe != striker.coup_spe) continue;
    striker.position = (!c.drawn || console::random(100) < 50) ? c.low : c.high;
    return;
  }
}

void strike(personnage& striker) {
  choose_strike(striker);
  striker.param = 0;
  if (console::random(100) >= coeff_touche) return;
  striker.param = 3;
  mon_perso.position = hit;
  mon_perso.coup_spe = 1;
  mon_perso.affKraTK();
  ennemi.scan_coup_spe();
  console::delay(tempo_hit);
  mon_perso.health -= striker.puissance;
  update_player_health();
  mon_perso.position = debout;
  mon_perso.affKraTK();
  // The striker keeps its pose: it is drawn striking until its next step.
}

void attack(personnage& self) {
  if (self.posx - mon_perso.posx > 2) {
    self.posx -= 1;
    if (self.posx < 4) self.posx = 4;
    self.position = debout;
    self.coup_spe = 1;
  }
  if (self.posx - mon_perso.posx == 2) strike(self);
}

void flee(personnage& self) {
  if (self.posx != 21) {
    self.posx += 1;
    self.coup_spe = 1;
  }
  if (self.posx == 21) self.param = 1;
  self.position = debout;
}

// Keeps four columns from the player.
void guard(personnage& self) {
  if (self.posx - mon_perso.posx > 4) self.posx -= 1;
  if (self.posx - mon_perso.posx < 4) self.posx += 1;
  if (self.posx < 4) self.posx = 4;
  self.coup_spe = 1;
  self.position = debout;
}

}  // namespace

void personnage::faire_action() {
  switch (action) {
    case attaque: attack(*this); break;
    case fuite: flee(*this); break;
    case defense: guard(*this); break;
    default: break;  // inactif, or anything else: the opponent stays as it is
  }
  if (posx > 21) posx = 21;
  if (posx < 4) posx = 4;
}

}  // namespace fight
