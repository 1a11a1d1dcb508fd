// Gamepads in the window, through SDL's virtual joystick under the dummy
// video driver: each button of the table gives its key, the left stick gives
// arrows, and pads plugged in before or during the game both play.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "console/gamepad.h"
#include "console/keymap.h"
#include "console/window/window.h"
#include "tests/window/dummy_window.h"

namespace {

namespace kc = console::keycode;
using console::Key;

class Gamepad : public testing_support::DummyWindow {
 protected:
  void TearDown() override {
    if (stick) SDL_JoystickClose(stick);
    window.reset();
  }
  // Plugs in a virtual pad laid out as SDL's game controllers are.
  void plug_in() {
    stick = testing_support::plug_in_pad();
    ASSERT_TRUE(stick);
  }
  void unplug() {
    testing_support::unplug_pad(stick);
    stick = nullptr;
  }
  // The keys the window has now, after letting it look at the pads.
  std::vector<Key> keys() {
    std::vector<Key> out;
    for (int look = 0; look < 3; ++look)
      while (window->key_waiting()) out.push_back(window->read_key());
    return out;
  }
  void press(SDL_GameControllerButton b) {
    SDL_JoystickSetVirtualButton(stick, b, SDL_PRESSED);
    window->key_waiting();
    SDL_JoystickSetVirtualButton(stick, b, SDL_RELEASED);
  }
  void tilt(SDL_GameControllerAxis axis, int value) {
    SDL_JoystickSetVirtualAxis(stick, axis, static_cast<Sint16>(value));
  }
  void hold(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(stick, b, down ? SDL_PRESSED : SDL_RELEASED);
    window->key_waiting();
  }
  void push_stick(int x) {
    tilt(SDL_CONTROLLER_AXIS_LEFTX, x);
    window->key_waiting();
  }

  SDL_Joystick* stick = nullptr;
};

bool same(const std::vector<Key>& a, const std::vector<Key>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].code != b[i].code || a[i].extended != b[i].extended) return false;
  return true;
}

std::string shown(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys) out += (k.extended ? "0," : "") + std::to_string(k.code) + " ";
  return out;
}

TEST_F(Gamepad, EveryButtonOfTheTableGivesItsCalculatorKey) {
  open();
  plug_in();
  keys();  // the pad is announced and opened
  struct Case {
    SDL_GameControllerButton button;
    Key key;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {kc::up, true}},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {kc::down, true}},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {kc::left, true}}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {kc::right, true}},
      {SDL_CONTROLLER_BUTTON_A, {kc::ctrl, false}},        {SDL_CONTROLLER_BUTTON_B, {kc::optn, false}},
      {SDL_CONTROLLER_BUTTON_X, {kc::vars, false}},        {SDL_CONTROLLER_BUTTON_Y, {kc::caret, false}},
      {SDL_CONTROLLER_BUTTON_START, {kc::exe, false}},     {SDL_CONTROLLER_BUTTON_BACK, {kc::esc, false}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {kc::f6, false}},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {kc::f6, false}},
      {SDL_CONTROLLER_BUTTON_GUIDE, {}},  // no key of the game: nothing
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    press(c.button);
    const std::vector<Key> want = c.key.code ? std::vector<Key>{c.key} : std::vector<Key>{};
    const std::vector<Key> got = keys();
    EXPECT_TRUE(same(got, want)) << shown(got);
  }
  // The table --help prints is the one the window uses.
  for (const console::gamepad::Button& b : console::gamepad::buttons())
    EXPECT_NE(SDL_GameControllerGetButtonFromString(b.sdl_name), SDL_CONTROLLER_BUTTON_INVALID) << b.sdl_name;
}

TEST_F(Gamepad, TheLeftStickGivesOneArrowEachTimeItIsPushedOut) {
  open();
  plug_in();
  keys();
  struct Case {
    SDL_GameControllerAxis axis;
    int value;
    std::vector<Key> keys;
  } cases[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, -30000, {{kc::left, true}}},
      {SDL_CONTROLLER_AXIS_LEFTX, -32768, {}},  // still out: no second arrow
      {SDL_CONTROLLER_AXIS_LEFTX, -12000, {}},  // half-way back: still held
      {SDL_CONTROLLER_AXIS_LEFTX, 0, {}},
      {SDL_CONTROLLER_AXIS_LEFTX, 10000, {}},   // a nudge is no push
      {SDL_CONTROLLER_AXIS_LEFTX, 32767, {{kc::right, true}}},
      {SDL_CONTROLLER_AXIS_LEFTX, 0, {}},
      {SDL_CONTROLLER_AXIS_LEFTY, -20000, {{kc::up, true}}},
      {SDL_CONTROLLER_AXIS_LEFTY, 20000, {{kc::down, true}}},
      {SDL_CONTROLLER_AXIS_RIGHTX, 30000, {}},  // the right stick plays no part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SDL_GameControllerGetStringForAxis(c.axis)) + " " + std::to_string(c.value));
    tilt(c.axis, c.value);
    const std::vector<Key> got = keys();
    EXPECT_TRUE(same(got, c.keys)) << shown(got);
  }
}

TEST_F(Gamepad, AnArrowHeldDownRepeatsAsAKeyboardsDoesAndNothingElseDoes) {
  open();
  plug_in();
  keys();
  struct Case {
    const char* what;
    std::function<void()> hold, let_go;
    Key key;
    bool repeats;
  };
  const Case cases[] = {
      {"D-pad left", [&] { hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); },
       [&] { hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); }, {kc::left, true}, true},
      {"stick right", [&] { push_stick(32767); }, [&] { push_stick(0); }, {kc::right, true}, true},
      {"A", [&] { hold(SDL_CONTROLLER_BUTTON_A, true); }, [&] { hold(SDL_CONTROLLER_BUTTON_A, false); },
       {kc::ctrl, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.hold();
    // 400 ms before the first repeat, then one every 100 ms.
    window->sleep(std::chrono::milliseconds(650));
    c.let_go();
    const std::vector<Key> got = keys();
    ASSERT_FALSE(got.empty());
    for (const Key& k : got) EXPECT_TRUE(same({k}, {c.key})) << shown(got);
    if (c.repeats) {
      EXPECT_GE(got.size(), 3u) << shown(got);
      EXPECT_LE(got.size(), 5u) << shown(got);
    } else {
      EXPECT_EQ(got.size(), 1u) << shown(got);
    }
    window->sleep(std::chrono::milliseconds(500));
    EXPECT_TRUE(keys().empty()) << "repeats after it was let go";
  }
}

TEST_F(Gamepad, RepeatsOfAHeldArrowCountAmongTheFifteenKeysThatWait) {
  open();
  plug_in();
  keys();
  hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  // 0.4 s, then ten a second: some 22 arrows in 2.5 s, none of them read.
  window->sleep(std::chrono::milliseconds(2500));
  hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
  const std::vector<Key> got = keys();
  EXPECT_EQ(got.size(), 15u) << shown(got);
}

TEST_F(Gamepad, PadsPluggedInBeforeAndDuringTheGameBothPlay) {
  plug_in();  // before the window opens
  open();
  keys();
  press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_TRUE(same(keys(), {{kc::exe, false}}));
  unplug();
  keys();
  plug_in();  // while it is open
  keys();
  press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_TRUE(same(keys(), {{kc::ctrl, false}}));
}

}  // namespace
