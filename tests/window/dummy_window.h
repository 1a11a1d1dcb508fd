// A window under SDL's dummy video driver, which needs no display: the
// fixture of every window test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "console/window/window.h"

namespace testing_support {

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
