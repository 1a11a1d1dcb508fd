// Placeholder until this screen lands.
#include "shell/shell.h"

namespace shell {
void credits() {}
}  // namespace shell
