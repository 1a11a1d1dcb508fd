// Placeholder until fighter drawing lands.
#include "fight/personnage.h"

namespace fight {
void personnage::affKraTK() {}
void personnage::faire_action() {}
void personnage::scan_coup_spe() {}
void personnage::faire_coup_spe() {}
}  // namespace fight
