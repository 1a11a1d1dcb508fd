// Placeholder until combination tracking lands.
#include "fight/personnage.h"

namespace fight {
void personnage::scan_coup_spe() { faire_coup_spe(); }
}  // namespace fight
