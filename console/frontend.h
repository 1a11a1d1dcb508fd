// The one small interface behind which every front end lives. Front ends only
// present what the console hands them and report keys; they never change the
// game's state.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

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

// A key as a front end reports it: an extended key (arrows) reaches the game
// as a 0 followed by its code.
struct Key {
  int code = 0;
  bool extended = false;
};

// At most this many keys wait to be read, as in the BIOS keyboard buffer of
// a PC: the oldest are kept and a key typed while it is full is dropped, so
// that a flood of keys cannot keep Esc waiting for seconds.
inline constexpr std::size_t max_waiting_keys = 15;

using Duration = std::chrono::microseconds;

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
};

}  // namespace console
