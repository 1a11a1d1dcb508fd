/*
 * Defines the two fighters and the live tuning values, and puts them back to known states. The
 * bout reset rewrites pose, place, health and combination; the full restore also renews lives,
 * strength, tuning and the versus score.
 */
#include "fight/personnage.h"

#include "fight/fight.h"
#include "fight/tuning.h"

namespace fight {

personnage::personnage(type_perso tpe, int pos, int power)
    : posx(pos), param(1), coup_spe(1), health(100), lives(3), puissance(power), type(tpe),
      action(inactif), position(debout) {}

// Built at start-up, the player's fighter first (definition order in one file).
personnage mon_perso(moi, 2, 1);
personnage ennemi(adv, 20, 2);

int temp = initial::temp;
int vitesse_du_jeu = initial::vitesse_du_jeu;
int tempo_hit = initial::tempo_hit;
unsigned int tempo_KO = initial::tempo_KO;
int coeff_attaque = initial::coeff_attaque;
int coeff_defense = initial::coeff_defense;
int coeff_inactif = initial::coeff_inactif;
int coeff_fuite = initial::coeff_fuite;
int coeff_touche = initial::coeff_touche;
int level = initial::level;

namespace {
void bout_reset(personnage& p, int column) {
  p.action = inactif;
  p.param = 1;
  p.position = debout;
  p.posx = column;
  p.health = 100;
  // Progress through a combination must not carry over, or one begun in the last bout could
  // complete in the next.
  p.coup_spe = 1;
}
}  // namespace

void start_of_bout() {
  bout_reset(ennemi, 20);
  bout_reset(mon_perso, 2);
}

void restore_program_start() {
  mon_perso = personnage(moi, 2, 1);
  // Assigning a whole new fighter also brings puissance back to 2 after a versus match has copied
  // the player's into it.
  ennemi = personnage(adv, 20, 2);
  temp = initial::temp;
  vitesse_du_jeu = initial::vitesse_du_jeu;
  tempo_hit = initial::tempo_hit;
  tempo_KO = initial::tempo_KO;
  coeff_attaque = initial::coeff_attaque;
  coeff_defense = initial::coeff_defense;
  coeff_inactif = initial::coeff_inactif;
  coeff_fuite = initial::coeff_fuite;
  coeff_touche = initial::coeff_touche;
  level = initial::level;
  set_versus(false);
  manches[moi] = manches[adv] = 0;
}

}  // namespace fight
