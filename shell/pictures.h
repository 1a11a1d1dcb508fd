// A game as an animated GIF of the LCD: its recording played back at 1x on a
// virtual clock (console/pictures/film.h), whole, cut to the keys from one to another
// (the key numbers of the headless trace), or its last seconds. The
// pictures' writers are console/pictures/.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "console/pictures/film.h"
#include "console/pictures/gif.h"
#include "console/recording/replay.h"

namespace shell::gif {

using Event = console::replay::Event;

// How long the window's F9 looks back.
inline constexpr console::Duration clip_length = std::chrono::seconds(30);

struct Clip {
  enum Kind { whole, keys, last } kind = whole;
  long from = 1, to = 1;                   // keys: from key `from` to key `to`, both shown
  console::Duration length = clip_length;  // last: the last `length` of the game
};

// Plays `events` back once to time them, each screen where the player
// stopped to press a key held for `key_beat`; the outcome is a headless
// playback's.
console::replay::Outcome time(const std::vector<Event>& events, console::Duration key_beat,
                              console::film::Timeline& timeline);

// Where a clip lies in the playback timed. A cut by keys must lie inside
// the recording: 1 <= from <= to <= timeline.keys.size().
console::film::Span span_of(const Clip& clip, const console::film::Timeline& timeline);

// Writes that part of the playback to `out` and finishes it. False, with
// `error` one line, when the GIF could not be written or the recording does
// not play.
bool write(const std::vector<Event>& events, console::Duration key_beat, console::film::Span span,
           console::gif::Writer& out, std::string& error);

// Where a session's GIFs go (F9 in the window, the page's Save GIF).
class Out {
 public:
  virtual ~Out() = default;
  // A writer for the next GIF, and the name the player is told; null, with
  // `error` one line, when there is none.
  virtual std::unique_ptr<console::gif::Writer> open(std::string& name, std::string& error) = 0;
  // The hold of a screen where the player stopped to press a key, at 1x.
  console::Duration key_beat{0};
};

// Makes the GIF of a clip of `events` through `out`; returns what to tell
// the player (the texts are in a table, in the .cpp).
std::string save(const std::vector<Event>& events, const Clip& clip, Out& out);

}  // namespace shell::gif
