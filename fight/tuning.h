// The ten tuning values: plain globals with compiled-in initial values; the
// level table rewrites the opponent's pace and coefficients before each bout.
#pragma once

namespace fight {

namespace initial {
inline constexpr int temp = 150;
inline constexpr int vitesse_du_jeu = 6;
inline constexpr int tempo_hit = 10000;
inline constexpr unsigned int tempo_KO = 65535;
inline constexpr int coeff_attaque = 10;
inline constexpr int coeff_defense = 0;
inline constexpr int coeff_inactif = 0;
inline constexpr int coeff_fuite = 0;
inline constexpr int coeff_touche = 80;
inline constexpr int level = 0;
}  // namespace initial

extern int temp;               // copies of each bitmap shown by disp_bmp
extern int vitesse_du_jeu;     // ticks per opponent turn
extern int tempo_hit;          // loop turns of the pause after a strike
extern unsigned int tempo_KO;  // loop turns of a special move's last pause
extern int coeff_attaque;
extern int coeff_defense;
extern int coeff_inactif;
extern int coeff_fuite;
extern int coeff_touche;       // hit chance of both sides' strikes
extern int level;              // 0: no game; 1..20: playing; 21 won; -1 lost

// The whole game as it stands when the program starts: both fighters as
// built, every tuning value at its initial value, a game against the
// computer and no versus score.
void restore_program_start();

}  // namespace fight
