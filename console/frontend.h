// The one small interface behind which every front end lives. Front ends only
// present what the console hands them and report keys; they never change the
// game's state.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/lcd.h"
#include "console/screen.h"

namespace console {

// What the player sees: the text screen, or the last bitmap copied to the LCD
// while it is still the visible picture.
struct Display {
  Screen text;
  Lcd lcd;
  bool showing_bitmap = false;
};

// Keys that steer the player's session (rewind, quick save and load, the
// controls of a playback) rather than the game: the game never reads them.
enum class Command {
  none,
  quick_save,  // F2
  rewind,      // F3
  quick_load,  // F4
  home,        // Home: a playback back to its start
  seek,        // the page's timeline: a playback to the key in `code`
  redraw,      // the page's language switch: the screen again, in the new language
};

// A key as a front end reports it: an extended key (arrows) reaches the game
// as a 0 followed by its code.
struct Key {
  int code = 0;
  bool extended = false;
  Command command = Command::none;
};

// At most this many keys wait to be read, as in the BIOS keyboard buffer of
// a PC: the oldest are kept and a key typed while it is full is dropped, so
// that a flood of keys cannot keep Esc waiting for seconds.
inline constexpr std::size_t max_waiting_keys = 15;

using Duration = std::chrono::microseconds;

// Thrown out of a front end's wait when a signal asks the program to end (a
// hang-up, Ctrl-C, kill): the game unwinds, what it recorded is written
// whole, the front end lets the screen go, and then the program ends by
// that signal. Derived from nothing, so no handler in the game takes it.
struct Signalled {
  int signal;
};

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Shows the display; called at every point where the game waits.
  virtual void present(const Display& display) = 0;
  // Waits for a key.
  virtual Key read_key() = 0;
  // True when a key is waiting; never waits.
  virtual bool key_waiting() = 0;
  // Waits for the given time; keys keep queuing meanwhile.
  virtual void sleep(Duration d) = 0;
  // A monotonic clock, for pacing.
  virtual Duration now() = 0;
  // Calendar time in seconds, the seed of the random generator.
  virtual std::int64_t calendar_seconds() = 0;
  // A short notice for the player ("Saved", "Pace 2x"), where the front end
  // has room for one beside the screen.
  virtual void notice(const std::string& /*text*/) {}
  // Where a playback stands: `key` key presses of `keys` played.
  virtual void progress(long /*key*/, long /*keys*/) {}
};

}  // namespace console
