// The level table: how fast, how aggressive and how hard-hitting the
// opponent is at each of the twenty levels.
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"

namespace fight {
namespace {

struct LevelRow {
  int vitesse_du_jeu;
  int coeff_attaque;
  int coeff_defense;
  int coeff_inactif;
  int coeff_fuite;
  int puissance;  // the opponent's
};

constexpr LevelRow level_table[20] = {
    {12, 0, 90, 50, 10, 1},  {12, 0, 80, 30, 20, 1},  {11, 5, 70, 20, 30, 1},
    {11, 10, 70, 10, 40, 1}, {10, 15, 60, 10, 35, 2}, {10, 20, 60, 5, 35, 2},
    {9, 25, 50, 5, 30, 2},   {9, 30, 45, 5, 30, 2},   {8, 35, 40, 3, 30, 3},
    {8, 40, 35, 3, 25, 3},   {7, 45, 30, 0, 25, 3},   {7, 50, 30, 0, 20, 3},
    {6, 55, 35, 0, 20, 3},   {6, 60, 40, 0, 15, 3},   {5, 65, 45, 0, 15, 4},
    {4, 70, 50, 0, 15, 4},   {3, 75, 55, 0, 15, 4},   {2, 80, 60, 0, 5, 5},
    {1, 80, 60, 0, 0, 5},    {1, 80, 60, 0, 0, 6},
};

}  // namespace

// Any level outside 1..20 keeps the values already loaded.
void init_level() {
  if (level < 1 || level > 20) return;
  const LevelRow& row = level_table[level - 1];
  vitesse_du_jeu = row.vitesse_du_jeu;
  coeff_attaque = row.coeff_attaque;
  coeff_defense = row.coeff_defense;
  coeff_inactif = row.coeff_inactif;
  coeff_fuite = row.coeff_fuite;
  ennemi.puissance = row.puissance;
}

}  // namespace fight
