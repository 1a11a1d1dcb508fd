// The window module's entry points: the one door through which the program
// reaches the window once it has loaded this file.
#include "console/window/module.h"

#ifndef GRONAK_VERSION
#error "the module must know the version it is built for"
#endif

extern "C" {

console::Frontend* gronak_window_open(const console::window::Settings& settings, std::string& error) {
  console::use_catalogue(settings.catalogue);
  return console::window::Window::open(settings, error).release();
}

const char gronak_window_version[] = GRONAK_VERSION;
}
