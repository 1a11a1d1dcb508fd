// Placeholder until the logo pictures land.
#include "shell/qevmovie/qevmovie.h"

#include "console/console.h"

namespace shell {
void qevmovie() {
  console::init_graph();
  console::waitkey();
}
}  // namespace shell
