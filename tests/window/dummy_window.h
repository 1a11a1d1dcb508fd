// A window under SDL's dummy video driver, which needs no display: the
// fixture of every window test.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/window/window.h"

namespace testing_support {

// A key pressed, and text typed, as SDL reports them to the window.
inline void push_key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.state = SDL_PRESSED;
  SDL_PushEvent(&e);
}

inline void push_text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  SDL_PushEvent(&e);
}

// A virtual pad laid out as SDL's game controllers are, plugged in and
// opened; null, with the test failed, where SDL cannot make one.
inline SDL_Joystick* plug_in_pad() {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  }
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  EXPECT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* stick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
  EXPECT_TRUE(stick) << SDL_GetError();
  return stick;
}

// Closes the pad and unplugs it.
inline void unplug_pad(SDL_Joystick* stick) {
  const SDL_JoystickID id = SDL_JoystickInstanceID(stick);
  SDL_JoystickClose(stick);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      EXPECT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
    }
}

class DummyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The dummy window never has the focus: let the pads speak anyway.
    ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  }
  void open(console::window::Settings settings = {}) {
    std::string error;
    window = console::window::Window::open(settings, error);
    ASSERT_TRUE(window) << error;
  }
  std::unique_ptr<console::window::Window> window;
};

}  // namespace testing_support
