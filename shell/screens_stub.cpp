// Placeholders until the help, credits and panic screens land.
#include "shell/shell.h"

namespace shell {
void help() {}
void credits() {}
void pause() {}
}  // namespace shell
