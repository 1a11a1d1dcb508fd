// Which buttons of a gamepad stand for the calculator's keys, as data that
// both the window and --help read. The buttons are named as SDL's game
// controller API names them, so no front end library is needed here.
#pragma once

#include <span>
#include <string>

#include "console/frontend.h"

namespace console::gamepad {

struct Button {
  const char* sdl_name;  // SDL_GameControllerGetButtonFromString's name
  const char* label;     // as the player reads it
  Key key;
};
std::span<const Button> buttons();

// The left stick pushed past the threshold along one axis gives an arrow.
struct StickDirection {
  const char* sdl_axis;  // SDL_GameControllerGetAxisFromString's name
  int sign;              // -1 left or up, +1 right or down
  Key key;
};
std::span<const StickDirection> stick();
// How far the stick must go (of 32767) to press, and back to release.
inline constexpr int stick_press = 16000;
inline constexpr int stick_release = 8000;

// The mapping as lines of text, for --help and the README: what a button
// does, as the key legend says it.
std::string legend();

}  // namespace console::gamepad
