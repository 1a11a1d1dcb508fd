// console/web/: the page's front end and what only the page has (its store,
// its GIF encoder's glue, its WebRTC transport, its catalogues). It uses the
// console; its entry is shell/entry_web.cpp.
//
// The browser's front end: the LCD on a canvas, the text screen in an
// accessible <pre>, keys from the page's keyboard handler and keypad. Under
// -sASYNCIFY a wait for a key is a promise the next key resolves (no timer),
// a pause is one timer of its length, and a pause of none waits for nothing.
#pragma once

#include <cstdint>
#include <string>

#include "console/language/catalogue.h"
#include "console/frontend.h"
#include "console/lcd_image.h"

namespace console::web {

// Thrown out of a wait when the page asks for a new game (a recording to
// play): the game unwinds to the entry, which starts the new one. Not derived
// from std::exception, so no handler in the game takes it for its own.
struct NewGame {
  bool in_playback = false;  // it came during a playback, not the player's own game
};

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
  // Beside the message line (a network match's round trip).
  void status(const std::string& text) override;
  // Rewind, Save, Load and the GIF button disabled in a network match.
  void session_keys(bool work) override;
  // The pause button's symbol and pressed state, and the state's words
  // beside the timeline.
  void playback_state(const PlaybackState& state) override;
  // The next notice is the short form of `full`, for a line that has no
  // room for more: the page's has, and shows `full` instead.
  void say_in_full(std::string full) { in_full_ = std::move(full); }
  // Two players: the keyboard's versus table, and a keypad for each.
  void players(int count) override;

  // A line for the page's message area (empty clears it).
  static void message(const std::string& line);
  // What is wrong with the page's address (a bad ?seed=): said beside every
  // message until the player's first key, so that no later one hides it.
  static void address_error(const std::string& line);
  // The query of the page's URL ("?seed=5"), for its parameters.
  static std::string query();

 private:
  LcdImage shown_{};
  bool drawn_ = false;
  bool in_playback_ = false;  // for a NewGame: whether it came during a playback
  std::string text_;
  std::string in_full_;
  int players_ = 1;
};

}  // namespace console::web
