// console/terminal/: the terminal front end and what only it needs (its keys,
// its drawing, its signals). It uses the console and ncursesw, and knows no game.
//
// The terminal front end (ncursesw): the 21 x 8 screen in a frame, centred,
// with the key legend under it where the window has room; the LCD's pictures in
// the same frame.
#pragma once

#include <memory>
#include <string>

#include "console/frontend.h"

namespace console {

class Terminal : public Frontend {
 public:
  // Sets the terminal up, or returns null with a one-line reason in `error`
  // (standard input or output not a terminal, TERM unset, unknown or without
  // cursor addressing). Nothing is left on the terminal on failure.
  static std::unique_ptr<Terminal> open(std::string& error);
  // Restores the terminal exactly as it was.
  ~Terminal() override;

  void present(const Display& display) override;
  Key read_key() override;
  bool key_waiting() override;
  void sleep(Duration d) override;
  Duration now() override;
  std::int64_t calendar_seconds() override;
  // In place of the key legend, for a few seconds.
  void notice(const std::string& text) override;
  // At the head of the key legend.
  void status(const std::string& text) override;
  void session_keys(bool work) override;
  // Above the legend, which then names a playback's keys, while it lasts.
  void playback_state(const PlaybackState& state) override;
  // The keys of one player, or of two on one keyboard, and their legend.
  void players(int count) override;

 private:
  struct Impl;
  explicit Terminal(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace console
