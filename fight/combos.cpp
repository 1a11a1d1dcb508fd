// Combination tracking: each landed strike moves the striker's combination
// state along the four three-strike combinations of the help pages.
#include "fight/personnage.h"

namespace fight {
namespace {

// One row of the combination table: the state a strike lands in, by the
// strike that landed (pied, poing, tete, pied_tete). States that are not
// listed, the completed ones among them, fall back to 1 on any strike.
struct transition {
  int from;
  int to[4];
};

constexpr transition transitions[] = {
    {1, {1, 11, 2, 1}},   // tete opens three moves, poing the whirl
    {2, {1, 3, 6, 1}},
    {3, {10, 1, 1, 4}},   // pied: ejection; pied_tete: air throw
    {6, {1, 1, 7, 1}},    // third tete: knock-out
    {11, {1, 12, 1, 1}},
    {12, {1, 1, 1, 13}},  // pied_tete: whirl
};

int next_state(int state, type_position strike) {
  if (strike < pied || strike > pied_tete) return 1;
  for (const transition& t : transitions)
    if (t.from == state) return t.to[strike - pied];
  return 1;
}

}  // namespace

void personnage::scan_coup_spe() {
  const int coup_spe_buffer = coup_spe;
  coup_spe = next_state(coup_spe, position);
  // A strike that continues nothing ends the combination under way; it does
  // not open a new one.
  if (coup_spe == coup_spe_buffer) coup_spe = 1;
  faire_coup_spe();
}

}  // namespace fight
