// The window as the program opens it: SDL2 and the libraries it brings in are
// loaded only now, from the window module installed beside the program
// (lib/gronak/window.so, or lib/games/gronak/ in the Debian package), so that the terminal game and --version never pay
// for them.
#pragma once

#include <memory>
#include <string>

#include "console/frontend.h"
#include "console/window/window.h"

namespace console::window {

// Loads the module and opens the window, or returns null with a one-line
// reason in `error`: the module or a library it needs is missing, it is from
// another version, or it could not open a window.
std::unique_ptr<Frontend> open_window(const Settings& settings, std::string& error);

}  // namespace console::window
