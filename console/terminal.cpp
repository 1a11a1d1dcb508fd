// Placeholder until the ncurses front end lands.
#include "console/terminal.h"

namespace console {

std::unique_ptr<Terminal> Terminal::open(std::string& error) {
  error = "the terminal front end is not built yet";
  return nullptr;
}

Terminal::~Terminal() = default;

}  // namespace console
