// Placeholder until fighter drawing and the opponent's actions land.
#include "fight/personnage.h"

namespace fight {
void personnage::affKraTK() {}
void personnage::faire_action() {}
}  // namespace fight
