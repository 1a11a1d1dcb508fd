// Placeholder until the panic screen lands.
#include "shell/shell.h"

namespace shell {
void pause() {}
}  // namespace shell
