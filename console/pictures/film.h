// A recording as the player watches it played back at 1x, on a virtual clock
// (nothing is shown and nothing waits): every picture on the LCD with the
// time it came on screen, pauses at speed 100, and each screen where the
// player stopped to press a key held as a playback holds it. Its pictures
// make the frames of a GIF.
#pragma once

#include <functional>
#include <vector>

#include "console/pictures/gif.h"
#include "console/recording/replay.h"

namespace console::film {

// A key press of the recording, numbered from 1 as the headless trace
// numbers them (the two codes of an arrow are two keys).
struct KeyTimes {
  Duration shown{0};  // its screen came on (no earlier than the key before took effect)
  Duration done{0};   // it took effect: read, and held if the player had stopped for it
};

struct Timeline {
  Duration length{0};  // of the whole playback
  std::vector<KeyTimes> keys;
};

// Where a playback's film begins and ends, on its clock. A cut by keys
// (from_key and to_key, from 1) opens on the screen on which from_key is
// read, shown from `from`, and ends once to_key has been read and taken
// effect at `to`: a screen shown for no time at all (keys read one after
// another at the same instant) still begins or ends it.
struct Span {
  Duration from{0};
  Duration to = Duration::max();
  long from_key = 0, to_key = 0;  // 0: by time alone
};

// Plays `events` through `game`, which runs the program from its start-up
// state, each key the player stopped for held for `key_beat`, and measures
// it. The outcome is a headless playback's.
replay::Outcome measure(const std::vector<replay::Event>& events, const std::function<void()>& game,
                        Duration key_beat, Timeline& timeline);

// Plays them again and hands the pictures on screen from `span.from` to
// `span.to` to `out`, timed from `span.from`; a span that reaches the end
// ends on the last screen, the one the playback stops at. Ends `out`.
replay::Outcome shoot(const std::vector<replay::Event>& events, const std::function<void()>& game,
                      Duration key_beat, Span span, gif::Assembler& out);

}  // namespace console::film
