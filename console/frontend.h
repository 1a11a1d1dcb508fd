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

// Whether two displays show the same picture: the text, or the bitmap.
inline bool same_picture(const Display& a, const Display& b) {
  if (a.showing_bitmap != b.showing_bitmap) return false;
  return a.showing_bitmap ? a.lcd == b.lcd : a.text == b.text;
}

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
  gif_clip,    // F9: the last 30 seconds as a GIF
  gif_game,    // Shift+F9, the page's Save GIF: the game so far (a playback: its recording) as a GIF
  live,        // End: a playback that grows (a spectator's) back to the newest
};

// A key as a front end reports it: an extended key (arrows) reaches the game
// as a 0 followed by its code. `player` is whose key it is: 1, `O` on the
// left (every key of a game against the computer), or 2, `0` on the right
// in a versus match (console/keymap.h says which keys are whose).
struct Key {
  int code = 0;
  bool extended = false;
  Command command = Command::none;
  int player = 1;
  // The character typed, where one gave the key (0 otherwise): a playback's
  // controls are read by it, since a versus match's table turns some of
  // them into a player's key (`t` is player 1's [OPTN]).
  int typed = 0;
};

// At most this many keys wait to be read, as in the BIOS keyboard buffer of
// a PC: the oldest are kept and a key typed while it is full is dropped, so
// that a flood of keys cannot keep Esc waiting for seconds.
inline constexpr std::size_t max_waiting_keys = 15;

// Whether `k` may join the keys `waiting`: the session's own keys always
// may, since they wait for nothing once read; a player's while fewer than
// max_waiting_keys of that player's wait. Each player of a versus match has
// a buffer's worth, so that one player's flood never drops the other's keys.
template <class Keys>
bool room_for(const Keys& waiting, const Key& k) {
  if (k.command != Command::none) return true;
  std::size_t theirs = 0;
  for (const Key& w : waiting) theirs += w.command == Command::none && w.player == k.player;
  return theirs < max_waiting_keys;
}

using Duration = std::chrono::microseconds;

// What a playback is doing, for as long as it does it: unlike a notice, which
// passes, it stays shown until the next call says otherwise. `active` false:
// no playback (live play), and the front end shows the game's keys again.
struct PlaybackState {
  bool active = false;
  bool paused = false;
  bool at_end = false;  // its last screen, waiting for the viewer's key
  int pace = 0;         // 2^pace times the recording's own pace: -3 (0.125x) to 4 (16x)
  std::string text;     // all of it in the player's words ("Paused 2x")
  bool operator==(const PlaybackState&) const = default;
};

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
  // How many play from now on: 1 against the computer, 2 in a versus match.
  // The front end then reads its keys by that many players' table
  // (console/keymap.h), and shows what it has for them (a legend, a second
  // pad, a second keypad). Keys already waiting keep the player they had.
  virtual void players(int /*count*/) {}
  // A line kept beside the screen while it stands, empty for none (a network
  // match's round trip and input delay): in the terminal's legend, the
  // window's title, the page's status line.
  virtual void status(const std::string& /*text*/) {}
  // Whether the session's own keys (F2, F3, F4) work: not in a network
  // match, whose legend then leaves them out rather than name dead keys.
  virtual void session_keys(bool /*work*/) {}
  // What a playback is doing, shown until the next call (see PlaybackState).
  virtual void playback_state(const PlaybackState& /*state*/) {}
  // Whether a key may come while the game pauses, as from a keyboard: the
  // session then takes its own keys (F2, F3, F4) in the pause, at once. A
  // scripted front end whose keys come only when the game asks says false.
  virtual bool keys_arrive_in_pauses() const { return true; }
  // The wait of a tick in which nothing would change without a key, when
  // pacing is off (speed 0): a front end that plays for a player may wait a
  // whole `tick` rather than spin, so that idle time costs a recording and
  // its playback a tick's polls, not millions; others wait for nothing.
  virtual void idle_tick(Duration /*tick*/) { sleep(Duration::zero()); }
};

}  // namespace console
