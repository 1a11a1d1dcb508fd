// The opponent's decision: on each of its turns one roll, the distance, the
// healths and the player's last step may move it to a new behaviour.
#include "console/console.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"

namespace fight {
namespace {

constexpr int any_param = -1;

struct Seen {
  int rnd;  // 1..100
  int gap;  // columns strictly between the two bodies, signed
};

// One rule of the state machine: in state (action, param), when `holds`,
// go to (to_action, to_param). The rules of a state are tried in order and
// the first that holds wins; a state without rules stays as it is.
struct Rule {
  type_action action;
  int param;
  bool (*holds)(const Seen&);
  type_action to_action;
  int to_param;
};

bool after_strike_presses_on(const Seen& s) {
  return ennemi.health > mon_perso.health || s.rnd <= coeff_attaque;
}

const Rule rules[] = {
    {inactif, 1, [](const Seen& s) { return s.rnd <= coeff_defense || (3 <= s.gap && s.gap <= 4); },
     defense, 1},
    {inactif, 1, [](const Seen& s) { return s.rnd <= coeff_attaque || s.gap <= 2; }, attaque, 2},

    {defense, 1, [](const Seen& s) { return s.rnd <= coeff_attaque || s.gap <= 2; }, attaque, 2},

    {attaque, 0, after_strike_presses_on, attaque, 2},
    {attaque, 0, [](const Seen&) { return true; }, defense, 2},
    {attaque, 3, after_strike_presses_on, attaque, 2},
    {attaque, 3, [](const Seen&) { return true; }, defense, 2},

    {defense, 2, [](const Seen& s) { return s.rnd <= coeff_inactif; }, inactif, 1},
    {defense, 2, [](const Seen& s) { return s.rnd <= coeff_attaque; }, attaque, 2},
    {defense, 2, [](const Seen&) { return mon_perso.action == fuite; }, defense, 1},
    {defense, 2, [](const Seen& s) { return s.gap <= 2 || s.rnd < coeff_fuite; }, fuite, 2},

    {fuite, any_param,
     [](const Seen& s) { return (ennemi.param == 2 && s.gap <= 1) || s.rnd < coeff_attaque; },
     attaque, 2},
    {fuite, any_param, [](const Seen&) { return ennemi.param == 1; }, inactif, 1},
};

}  // namespace

void opponent_decision() {
  // Drawn on every turn, whether a rule reads it or not.
  const Seen seen{console::random(100) + 1, ennemi.posx - mon_perso.posx - 1};
  for (const Rule& r : rules) {
    if (r.action != ennemi.action) continue;
    if (r.param != any_param && r.param != ennemi.param) continue;
    if (!r.holds(seen)) continue;
    ennemi.action = r.to_action;
    ennemi.param = r.to_param;
    return;
  }
}

}  // namespace fight
