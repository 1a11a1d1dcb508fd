// A fighter, and the two global fighters of the game. The enums have a fixed
// underlying type so that any stored value, even one no operation sets, is a
// value the game can test and ignore.
#pragma once

namespace fight {

enum type_perso : int { moi = 0, adv = 1 };
enum type_action : int { inactif = 0, attaque = 1, fuite = 2, defense = 3 };
enum type_position : int { debout = 0, pied = 1, poing = 2, tete = 3, pied_tete = 4, hit = 5, obelix = 6 };

class personnage {
 public:
  personnage(type_perso tpe, int pos, int power);

  void affKraTK();       // draws the fighter; resolves the player's strike
  void faire_action();   // one step of the opponent's behaviour
  void scan_coup_spe();  // advances the combination by the strike just landed
  void faire_coup_spe(); // plays a completed combination's special move

  int posx;
  int param;
  int coup_spe;
  int health;
  int lives;
  int puissance;
  type_perso type;
  type_action action;
  type_position position;
};

extern personnage mon_perso;
extern personnage ennemi;

// Both fighters back to the start-of-bout state, the opponent first; `type`,
// `lives` and `puissance` last the whole game and are left alone.
void start_of_bout();

}  // namespace fight
