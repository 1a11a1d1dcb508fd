// Placeholder until the special moves land.
#include "fight/personnage.h"

namespace fight {
void personnage::faire_coup_spe() {}
}  // namespace fight
