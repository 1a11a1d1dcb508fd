// The browser's front end: the LCD on a canvas, the text screen in an
// accessible <pre>, keys from the page's keyboard handler and keypad. Under
// -sASYNCIFY a wait for a key is a promise the next key resolves (no timer),
// a pause is one timer of its length, and a pause of none waits for nothing.
#pragma once

#include <cstdint>
#include <string>

#include "console/catalogue.h"
#include "console/frontend.h"
#include "console/lcd_image.h"

namespace console::web {

// Thrown out of a wait when the page asks for a new game (a recording to
// play): the game unwinds to the entry, which starts the new one. Not derived
// from std::exception, so no handler in the game takes it for its own.
struct NewGame {};

// The 8 text rows as the terminal shows them, one row a line: printable ASCII
// as itself, the marker and the panic screen's signs as their Unicode
// look-alikes, any other code as '?'.
std::string screen_text(const Screen& screen);
// What #lcd-text reads while a picture shows instead of the text.
inline constexpr const char* picture_text = M_("Logo de QEV studios");

class Page : public Frontend {
 public:
  Page();

  void present(const Display& display) override;
  Key read_key() override;
  bool key_waiting() override;
  void sleep(Duration d) override;
  Duration now() override;
  std::int64_t calendar_seconds() override;
  // On the page's message line.
  void notice(const std::string& text) override;
  // The timeline under the LCD (keys 0: no playback, the timeline goes).
  void progress(long key, long keys) override;

  // A line for the page's message area (empty clears it).
  static void message(const std::string& line);
  // The query of the page's URL ("?seed=5"), for its parameters.
  static std::string query();

 private:
  LcdImage shown_{};
  bool drawn_ = false;
  std::string text_;
};

}  // namespace console::web
