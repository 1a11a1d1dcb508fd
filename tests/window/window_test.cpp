// The window under SDL's dummy video driver (no display needed): what it
// draws, read back before it is presented, is the LCD image scaled by whole
// numbers; keys, pads, F12 and closing reach the game as they should.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/keymap.h"
#include "console/lcd_image.h"
#include "console/pictures/png.h"
#include "console/window/window.h"
#include "shell/qevmovie/qevmovie.h"
#include "tests/catalogues.h"
#include "tests/lcd_rgb.h"
#include "tests/window/dummy_window.h"

// SDL's X11 driver, trying a display that does not answer, leaves one
// allocation of libdbus behind (SDL's, not ours); the tests below try such
// displays on purpose. Read by the leak checker of the sanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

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

using testing_support::push_key;
using testing_support::push_text;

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

TEST_F(WindowTest, F9AsksForAGifOfTheLastThirtySecondsAndShiftF9ForTheWholeGame) {
  open();
  const struct {
    Uint16 mod;
    console::Command command;
  } cases[] = {{KMOD_NONE, console::Command::gif_clip},
               {KMOD_LSHIFT, console::Command::gif_game},
               {KMOD_RSHIFT, console::Command::gif_game}};
  for (const auto& c : cases) {
    push_key(SDLK_F9, c.mod);
    ASSERT_TRUE(window->key_waiting());
    const Key got = window->read_key();
    EXPECT_EQ(got.command, c.command) << "mod " << c.mod;
    EXPECT_FALSE(window->key_waiting()) << "one key, no character with it";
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

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(WindowTest, F12WritesTheLcdToTheFirstFreeNumberAndNamesItInTheTitleForAFewSeconds) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("gronak-window-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  std::ofstream("gronak-0001.png") << "mine";
  // A link to nothing takes its number as much as a file does.
  fs::create_symlink("/nonexistent/gronak", "gronak-0002.png");
  console::window::Settings settings;
  settings.screenshot_scale = 2;
  open(settings);
  EXPECT_EQ(window->title(), "GRONAK - F1 : les touches");
  window->present(picture_display());
  // The same picture as the PNG writer makes of the LCD image.
  std::string error;
  ASSERT_TRUE(console::write_png("expected.png", console::render_lcd(picture_display()), 2, false, error)) << error;
  for (const char* name : {"gronak-0003.png", "gronak-0004.png"}) {
    push_key(SDLK_F12);
    EXPECT_FALSE(window->key_waiting()) << "F12 is no key of the game";
    EXPECT_EQ(window->title(), std::string("GRONAK - ") + name);
    ASSERT_TRUE(fs::exists(name));
    EXPECT_TRUE(contents(name) == contents("expected.png")) << name;
  }
  EXPECT_EQ(contents("gronak-0001.png"), "mine");
  EXPECT_TRUE(fs::is_symlink("gronak-0002.png"));
  EXPECT_FALSE(fs::exists("/nonexistent/gronak"));
  window->sleep(std::chrono::milliseconds(3200));
  EXPECT_EQ(window->title(), "GRONAK - F1 : les touches");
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

TEST_F(WindowTest, NoDisplayOrOneThatNobodySeesIsOneLineOfReason) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  struct Case {
    const char *driver, *display, *wayland;  // null: unset
    const char* error;                       // null: any one line
  } cases[] = {
      {nullptr, nullptr, nullptr, "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      {nullptr, "", "", "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      // SDL would fall back on its offscreen driver and play unseen.
      {nullptr, ":999", nullptr, "cannot open a window: no display answers at DISPLAY ':999'"},
      {nullptr, "nohost:0", nullptr, "cannot open a window: no display answers at DISPLAY 'nohost:0'"},
      {nullptr, "", "nowhere", "cannot open a window: no display answers at WAYLAND_DISPLAY 'nowhere'"},
      {"no-such-driver", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver ? c.driver : "-") + " " + (c.display ? c.display : "-") + " " +
                 (c.wayland ? c.wayland : "-"));
    const auto put = [](const char* name, const char* value) {
      if (value)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    };
    put("SDL_VIDEODRIVER", c.driver);
    put("DISPLAY", c.display);
    put("WAYLAND_DISPLAY", c.wayland);
    std::string error;
    EXPECT_FALSE(Window::open({}, error));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    if (c.error)
      EXPECT_EQ(error, c.error);
    else
      EXPECT_EQ(error.rfind("cannot open a window: ", 0), 0u) << error;
  }
  ::unsetenv("WAYLAND_DISPLAY");
  if (display)
    ::setenv("DISPLAY", saved.c_str(), 1);
  else
    ::unsetenv("DISPLAY");
}

}  // namespace

namespace legend {

// The strip's picture at 1 x as plain PBM (1 a dark pixel), as the LCD's
// golden pictures are.
std::string to_pbm(const std::vector<std::uint8_t>& dark, int width, int height) {
  std::string out = "P1\n" + std::to_string(width) + ' ' + std::to_string(height) + '\n';
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out += dark[static_cast<std::size_t>(y) * width + x] ? '1' : '0';
    out += '\n';
  }
  return out;
}

}  // namespace legend

TEST_F(WindowTest, F1ShowsEveryKeyInAStripUnderTheLcdAndTheTitleSaysSoUntilItIsPressed) {
  // In the game's own French and in each language, each strip its golden picture.
  const struct {
    const char* language;
    const char* hint;
    const char* golden;
  } languages[] = {{"fr", "GRONAK - F1 : les touches", "window_keys.pbm"},
                   {"en", "GRONAK - F1: keys", "window_keys_en.pbm"}};
  std::vector<std::string> wrote;
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    const testing_support::InLanguage in_language(l.language);
    open();
    EXPECT_EQ(window->title(), l.hint);
    int w = 0, h = 0;
    const console::Display menu = menu_display();
    const std::vector<std::uint32_t> before = window->draw_and_read(menu, w, h);
    ASSERT_EQ(window->scale(), 4);
    ASSERT_EQ(h, 64 * 4);

    push_key(SDLK_F1);
    EXPECT_FALSE(window->key_waiting()) << "F1 is no key of the game";
    EXPECT_EQ(window->title(), "GRONAK");
    const std::vector<std::uint32_t> shown = window->draw_and_read(menu, w, h);
    EXPECT_EQ(window->scale(), 4) << "the window grows by the strip: the LCD keeps its scale";
    ASSERT_EQ(w, 128 * 4);
    const int s = 4, strip_top = 64 + 4, strip_height = h / s - strip_top;
    ASSERT_GT(strip_height, 0);
    ASSERT_EQ(strip_height % 8, 0) << "whole rows of the font";
    // The LCD, pixel for pixel what a screenshot draws; then a gap of the case.
    const std::vector<std::uint32_t> lcd(shown.begin(), shown.begin() + static_cast<long>(w) * 64 * s);
    EXPECT_TRUE(lcd == testing_support::lcd_rgb(console::render_lcd(menu), s)) << "the LCD's area differs";
    for (int y = 64 * s; y < strip_top * s; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(shown[static_cast<std::size_t>(y) * w + x], console::window::case_rgb);
    // The strip in the LCD's two colours, at the LCD's scale, against its golden picture.
    std::vector<std::uint8_t> dark;
    for (int y = strip_top; y < strip_top + strip_height; ++y)
      for (int x = 0; x < 128; ++x) {
        const std::uint32_t p = shown[static_cast<std::size_t>(y * s) * w + x * s];
        ASSERT_TRUE(p == testing_support::dark_rgb || p == testing_support::light_rgb) << x << "," << y;
        for (int dy = 0; dy < s; ++dy)
          for (int dx = 0; dx < s; ++dx) ASSERT_EQ(shown[static_cast<std::size_t>(y * s + dy) * w + x * s + dx], p);
        dark.push_back(p == testing_support::dark_rgb);
      }
    const std::string path = std::string(GRONAK_SOURCE_DIR) + "/tests/lcd/" + l.golden;
    const std::string got = legend::to_pbm(dark, 128, strip_height);
    if (std::getenv("GRONAK_WRITE_GOLDENS")) {
      std::ofstream(path) << got;
      wrote.push_back(path);
    } else {
      EXPECT_EQ(got, contents(path)) << "the strip differs from " << path;
    }

    // F1 again: the strip goes, the window is as it was; the title stays plain.
    push_key(SDLK_F1);
    window->key_waiting();
    EXPECT_TRUE(window->draw_and_read(menu, w, h) == before);
    EXPECT_EQ(window->title(), "GRONAK");
    window.reset();
  }
  if (!wrote.empty()) GTEST_SKIP() << "wrote " << testing::PrintToString(wrote) << " instead of comparing with them";
}

TEST_F(WindowTest, InANetworkMatchTheF1StripNamesOnlyTheKeysThatWorkThere) {
  // F2 to F4 and F9 do nothing there: the strip leaves them out, in every
  // language, and names them again once the match is over.
  const auto entries = [&] {
    std::vector<std::string> out;
    for (const std::string& row : window->strip_text()) {
      std::istringstream words(row);
      for (std::string w; words >> w;) out.push_back(w.substr(0, w.find(':') + 1));
    }
    return out;
  };
  const auto names = [](const std::vector<std::string>& keys, const char* key) {
    return std::count(keys.begin(), keys.end(), key) > 0;
  };
  for (const char* language : {"fr", "en"}) {
    SCOPED_TRACE(language);
    const testing_support::InLanguage in_language(language);
    open();
    push_key(SDLK_F1);
    window->key_waiting();
    ASSERT_TRUE(names(entries(), "F3:"));
    window->session_keys(false);
    const std::vector<std::string> keys = entries();
    for (const char* dead : {"F2:", "F3:", "F4:", "F9:", "Maj+F9:", "Shift+F9:"})
      EXPECT_FALSE(names(keys, dead)) << dead << " is named";
    for (const char* alive : {"Esc:", "p:", "F1:", "F6:", "F11:", "F12:"}) EXPECT_TRUE(names(keys, alive)) << alive;
    int w = 0, h = 0;
    window->draw_and_read(menu_display(), w, h);
    EXPECT_EQ(window->scale(), 4) << "the LCD keeps its scale";
    window->session_keys(true);
    EXPECT_TRUE(names(entries(), "F3:"));
    window.reset();
  }
}

TEST_F(WindowTest, AtMostFifteenKeysWaitTheOlderKeptTheNewerDropped) {
  open();
  push_text("abdefghijklmnqrstwxy");  // none a key of the game's own
  push_key(SDLK_LEFT);
  std::string got;
  while (window->key_waiting()) got += static_cast<char>(window->read_key().code);
  EXPECT_EQ(got, "abdefghijklmnqr");
  // Room again once they are read.
  push_text("z");
  ASSERT_TRUE(window->key_waiting());
  EXPECT_EQ(window->read_key().code, 'z');
}

TEST_F(WindowTest, AMinimisedWindowHoldsTheGameAndItsClockUntilItIsBack) {
  open();
  const auto window_event = [](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = SDL_GetWindowID(sdl_window());
    SDL_PushEvent(&e);
  };
  window_event(SDL_WINDOWEVENT_MINIMIZED);
  std::thread restore([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    window_event(SDL_WINDOWEVENT_RESTORED);
  });
  const auto real_start = std::chrono::steady_clock::now();
  const console::Duration game_start = window->now();
  window->sleep(std::chrono::milliseconds(100));  // a tick of a bout
  const auto real = std::chrono::steady_clock::now() - real_start;
  const console::Duration game = window->now() - game_start;
  restore.join();
  EXPECT_GE(real, std::chrono::milliseconds(600)) << "the game went on while minimised";
  EXPECT_GE(game, std::chrono::milliseconds(100));
  EXPECT_LT(game, std::chrono::milliseconds(350)) << "the time minimised counted for the game";
  // And a poll for a key, as a bout's tick makes, waits as well.
  window_event(SDL_WINDOWEVENT_MINIMIZED);
  std::thread again([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    push_text("c");
    window_event(SDL_WINDOWEVENT_RESTORED);
  });
  const auto poll_start = std::chrono::steady_clock::now();
  EXPECT_TRUE(window->key_waiting());
  EXPECT_GE(std::chrono::steady_clock::now() - poll_start, std::chrono::milliseconds(300));
  again.join();
}

TEST_F(WindowTest, ItsClassIsTheDesktopEntrysStartupWMClass) {
  ::unsetenv("SDL_VIDEO_X11_WMCLASS");
  ::unsetenv("SDL_VIDEO_WAYLAND_WMCLASS");
  open();
  std::ifstream desktop(std::string(GRONAK_SOURCE_DIR) + "/data/org.example.gronak.desktop");
  std::string line, wm_class;
  while (std::getline(desktop, line))
    if (line.rfind("StartupWMClass=", 0) == 0) wm_class = line.substr(15);
  ASSERT_FALSE(wm_class.empty()) << "the desktop entry has no StartupWMClass";
  // What SDL names the window by on X11 and on Wayland.
  for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
    const char* value = std::getenv(name);
    EXPECT_EQ(value ? value : "", wm_class) << name;
  }
}

// In a child process each (a death test): the signal ends the wait the game
// is in, naming itself, so that the program can end by it once the window
// is let go; the window puts the default handling back.
TEST_F(WindowTest, ASignalEndsTheGamesWaitNamingItself) {
  const auto signalled = [this](int sig) {
    open();
    std::raise(sig);
    int caught = 0;
    try {
      window->read_key();
    } catch (const console::Signalled& s) {
      caught = s.signal;
    }
    window.reset();
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    std::exit(caught == sig && now.sa_handler == SIG_DFL ? 0 : 1);
  };
  for (const int sig : {SIGHUP, SIGQUIT, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    EXPECT_EXIT(signalled(sig), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(WindowTest, ASignalIgnoredAtStartStaysIgnored) {
  const auto ignored = [this] {
    std::signal(SIGHUP, SIG_IGN);  // as nohup starts it
    open();
    std::raise(SIGHUP);
    push_text("x");
    const int code = window->read_key().code;
    window.reset();
    std::exit(code == 'x' ? 0 : 1);
  };
  EXPECT_EXIT(ignored(), ::testing::ExitedWithCode(0), "");
}
