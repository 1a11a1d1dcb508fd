// console/window/: the window front end (SDL2), built as a module that
// loader.* opens for --window. It uses the console and pictures.
//
// The window front end (SDL2): the calculator's LCD, pixel for pixel, at the
// largest whole scale that fits the window, centred, never blurred. Keys are
// the terminal's; a gamepad plays too. F1 the keys under the LCD, F11 full
// screen, F12 a screenshot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/language/catalogue.h"
#include "console/frontend.h"

namespace console::window {

// Thrown from any wait of the game once the player closes the window (or a
// signal comes, or the window is lost); it derives from nothing, so no
// handler in the game takes it for its own.
struct Closed {};

struct Settings {
  int screenshot_scale = 1;  // of F12's PNG
  // The player's language, for the window's own texts: the module has its
  // own copy of the console layer, which must use the program's catalogue.
  std::shared_ptr<const Catalogue> catalogue;
};

// The colour of the letterbox around the LCD, 0xRRGGBB: the calculator's case.
inline constexpr std::uint32_t case_rgb = 0x1b1d1c;
// The window's size at start: the LCD at 4 x.
inline constexpr int start_scale = 4;

class Window : public Frontend {
 public:
  // Opens the window, or returns null with a one-line reason in `error` (no
  // display to open it on, or SDL could not).
  static std::unique_ptr<Window> open(const Settings& settings, std::string& error);
  // Lets the display go; then, if a signal ended the game, the program ends
  // by that signal, and if the window was lost, with its one line.
  ~Window() override;

  void present(const Display& display) override;
  Key read_key() override;
  bool key_waiting() override;
  void sleep(Duration d) override;
  Duration now() override;
  std::int64_t calendar_seconds() override;
  // In the title, for a few seconds.
  void notice(const std::string& text) override;
  // In the title, after the game's name.
  void status(const std::string& text) override;
  // In the title while it lasts; the key strip then names a playback's keys.
  void playback_state(const PlaybackState& state) override;
  // Two players: the keyboard's versus table, the first pad player 1's and
  // the second player 2's, both players' keys in the F1 strip.
  void players(int count) override;
  // In a network match the F1 strip names only the keys that work there.
  void session_keys(bool work) override;

  // What the window shows, for tests: draws `display` and reads the LCD's
  // area back, the key strip under it too while shown (0xRRGGBB, row-major),
  // before anything is presented.
  std::vector<std::uint32_t> draw_and_read(const Display& display, int& width, int& height);
  // The whole scale at which the LCD is drawn now.
  int scale() const;
  std::string title() const;
  // The key strip's rows as it names them now (F1 shows them).
  std::vector<std::string> strip_text() const;

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace console::window
