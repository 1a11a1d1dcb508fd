// What the window module and the program that loads it agree on: the names
// it exports and their types. The program links none of it; it finds them
// with dlsym once --window asks for the window.
#pragma once

#include <string>

#include "console/frontend.h"
#include "console/window/window.h"

// Exported from the module, whose other symbols are all hidden.
#define GRONAK_EXPORT __attribute__((visibility("default")))

extern "C" {
// Opens the window (Window::open), or returns null with a one-line reason.
GRONAK_EXPORT console::Frontend* gronak_window_open(const console::window::Settings& settings, std::string& error);
// The version of the game the module was built with: a module from another
// install would disagree with the program on every type it shares.
GRONAK_EXPORT extern const char gronak_window_version[];
}

namespace console::window::module {

inline constexpr const char* open_name = "gronak_window_open";
inline constexpr const char* version_name = "gronak_window_version";
using Open = decltype(&gronak_window_open);

}  // namespace console::window::module
