// The window under SDL's dummy video driver (no display needed): what it
// draws, read back before it is presented, is the LCD image scaled by whole
// numbers; keys, pads, F12 and closing reach the game as they should.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/keymap.h"
#include "console/lcd_image.h"
#include "console/png.h"
#include "console/window/window.h"
#include "shell/qevmovie/qevmovie.h"
#include "tests/lcd_rgb.h"
#include "tests/window/dummy_window.h"

namespace {

namespace fs = std::filesystem;
namespace kc = console::keycode;
using console::Key;
using console::window::Window;

using WindowTest = testing_support::DummyWindow;

// The window's own SDL window, to resize it as a window manager would.
SDL_Window* sdl_window() {
  for (Uint32 id = 1; id < 16; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

console::Display menu_display() {
  console::Display d;
  for (const char* row : {"////// GRONAK ///////", "******* v1.0 ********", "* \xdb Fight !         X"})
    for (const char* c = row; *c; ++c) d.text.put(static_cast<unsigned char>(*c));
  return d;
}

console::Display picture_display() {
  console::Display d;
  d.lcd.copy_from(shell::qevstudios);
  d.showing_bitmap = true;
  return d;
}

TEST_F(WindowTest, DrawsTheLcdImageAtFourTimesAndAtTheLargestScaleThatFitsAResize) {
  open();
  struct Case {
    int width, height;  // of the window; 0: as it opens
    int scale;
  } cases[] = {{0, 0, 4}, {900, 500, 7}, {700, 300, 4}, {200, 100, 1}, {1280, 640, 10}};
  for (const Case& c : cases) {
    if (c.width) {
      SDL_SetWindowSize(sdl_window(), c.width, c.height);
      window->key_waiting();  // takes the resize
    }
    for (const console::Display& d : {menu_display(), picture_display()}) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (d.showing_bitmap ? " picture" : " text"));
      int w = 0, h = 0;
      const std::vector<std::uint32_t> pixels = window->draw_and_read(d, w, h);
      EXPECT_EQ(window->scale(), c.scale);
      ASSERT_EQ(w, 128 * c.scale);
      ASSERT_EQ(h, 64 * c.scale);
      EXPECT_TRUE(pixels == testing_support::lcd_rgb(console::render_lcd(d), c.scale)) << "the LCD's area differs";
    }
  }
}

void push_key(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.state = SDL_PRESSED;
  SDL_PushEvent(&e);
}

void push_text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  SDL_PushEvent(&e);
}

TEST_F(WindowTest, KeysReachTheGameAsInTheTerminal) {
  open();
  struct Case {
    SDL_Keycode sym;   // a key without text, or
    const char* text;  // typed text
    std::vector<Key> keys;
  } cases[] = {
      {SDLK_LEFT, nullptr, {{kc::left, true}}},
      {SDLK_RIGHT, nullptr, {{kc::right, true}}},
      {SDLK_UP, nullptr, {{kc::up, true}}},
      {SDLK_DOWN, nullptr, {{kc::down, true}}},
      {SDLK_RETURN, nullptr, {{kc::exe, false}}},
      {SDLK_KP_ENTER, nullptr, {{kc::exe, false}}},
      {SDLK_ESCAPE, nullptr, {{kc::esc, false}}},
      {SDLK_F6, nullptr, {{kc::f6, false}}},
      {SDLK_TAB, nullptr, {{'\t', false}}},
      {0, "c", {{kc::ctrl, false}}},
      {0, "o", {{kc::optn, false}}},
      {0, "v", {{kc::vars, false}}},
      {0, "u", {{kc::caret, false}}},
      {0, "^", {{kc::caret, false}}},
      {0, "p", {{kc::f6, false}}},
      {0, "COVUP", {{kc::ctrl, false}, {kc::optn, false}, {kc::vars, false}, {kc::caret, false}, {kc::f6, false}}},
      {0, "q", {{'q', false}}},
      {0, "Z7", {{'Z', false}, {'7', false}}},
      {0, "\xc3\xa9", {{0xe9, false}}},           // é, a code the calculator's read can give
      {0, "\xe2\x82\xac" "a", {{'a', false}}},  // €, which it cannot, is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : SDL_GetKeyName(c.sym));
    if (c.text)
      push_text(c.text);
    else
      push_key(c.sym);
    // Keys without text of their own: a letter key's press gives nothing
    // but its text.
    push_key(SDLK_a);
    ASSERT_TRUE(window->key_waiting());
    for (const Key& want : c.keys) {
      const Key got = window->read_key();
      EXPECT_EQ(got.code, want.code);
      EXPECT_EQ(got.extended, want.extended);
    }
    EXPECT_FALSE(window->key_waiting()) << "a key too many";
  }
}

TEST_F(WindowTest, ClosingTheWindowEndsAnyWaitAtOnce) {
  for (int wait = 0; wait < 3; ++wait) {
    open();
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    const console::Duration start = window->now();
    if (wait == 0) {
      EXPECT_THROW(window->read_key(), console::window::Closed);
    } else if (wait == 1) {
      EXPECT_THROW(window->sleep(std::chrono::seconds(5)), console::window::Closed);
    } else {
      EXPECT_THROW(window->key_waiting(), console::window::Closed);
    }
    EXPECT_LT(window->now() - start, std::chrono::milliseconds(1000)) << wait;
    window.reset();
  }
}

TEST_F(WindowTest, SleepWaitsItsTimeAndKeysQueueMeanwhile) {
  open();
  push_text("c");
  const console::Duration start = window->now();
  window->sleep(std::chrono::milliseconds(120));
  const console::Duration slept = window->now() - start;
  EXPECT_GE(slept, std::chrono::milliseconds(120));
  EXPECT_LT(slept, std::chrono::milliseconds(400));
  ASSERT_TRUE(window->key_waiting());
  EXPECT_EQ(window->read_key().code, kc::ctrl);
}

TEST_F(WindowTest, F12WritesTheLcdToTheFirstFreeNumberAndNamesItInTheTitleForAFewSeconds) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("gronak-window-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  std::ofstream("gronak-0001.png") << "mine";
  console::window::Settings settings;
  settings.screenshot_scale = 2;
  open(settings);
  EXPECT_EQ(window->title(), "GRONAK");
  window->present(picture_display());
  push_key(SDLK_F12);
  EXPECT_FALSE(window->key_waiting()) << "F12 is no key of the game";
  EXPECT_EQ(window->title(), "GRONAK - gronak-0002.png");
  std::ifstream mine("gronak-0001.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
  ASSERT_TRUE(fs::exists("gronak-0002.png"));
  // The same picture as the PNG writer makes of the LCD image.
  std::string error;
  ASSERT_TRUE(console::write_png("expected.png", console::render_lcd(picture_display()), 2, false, error)) << error;
  EXPECT_EQ(fs::file_size("gronak-0002.png"), fs::file_size("expected.png"));
  std::ifstream a("gronak-0002.png", std::ios::binary), b("expected.png", std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(a), {}) == std::string(std::istreambuf_iterator<char>(b), {}));
  window->sleep(std::chrono::milliseconds(3200));
  EXPECT_EQ(window->title(), "GRONAK");
  window.reset();
  fs::current_path(was);
  fs::remove_all(dir);
}

// The dummy driver has no window manager to give the window its new size,
// so what is checked here is the request; the scale that follows is SDL's
// resize, checked above and under Xvfb.
TEST_F(WindowTest, F11TogglesFullScreenAndIsNoKeyOfTheGame) {
  open();
  for (bool full : {true, false, true}) {
    push_key(SDLK_F11);
    EXPECT_FALSE(window->key_waiting()) << "F11 is no key of the game";
    EXPECT_EQ((SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP,
              full);
  }
}

TEST_F(WindowTest, NoDisplayIsOneLineOfReason) {
  ::unsetenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  std::string error;
  EXPECT_FALSE(Window::open({}, error));
  EXPECT_EQ(error, "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(Window::open({}, error));
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_NE(error.find("cannot open a window: "), std::string::npos) << error;
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
