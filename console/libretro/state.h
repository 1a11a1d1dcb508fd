// A state of the core as bytes: what RetroArch keeps for its save states,
// rewind, run-ahead and netplay. The game's part is its recording up to the
// point (the session's cut), the front end's its frame clock, the keys
// still waiting and the pads' held buttons, so that a game played back from
// it goes on exactly as the one that was saved. Read as untrusted input: a
// state from another version, cut, or changed in any byte is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/frontend.h"
#include "console/libretro/retro_frontend.h"
#include "console/recording/replay.h"

namespace console::libretro {

struct State {
  std::string version;  // of the game that wrote it
  Clock clock;
  std::deque<Key> waiting;
  Pads pads;
  std::string recording;  // as --record writes it
  // A playback of the core's content, the recording what was played of it.
  bool watching = false;
  std::vector<replay::Event> events;  // the recording, parsed (read_state)
};

// Everything before the recording, which follows it whole.
inline constexpr std::size_t state_header_bytes = 256;
// A state's size: RetroArch asks once and keeps buffers of it (rewind,
// netplay), so it is the most a game can need, the limit of a recording.
inline constexpr std::size_t state_bytes = state_header_bytes + replay::max_recording_bytes;

// Writes `state` over all of `out` (the rest zeros): false when it does not
// fit, or holds what no state may (too many keys waiting).
bool write_state(const State& state, std::span<std::uint8_t> out);
// The state in `in`, written by `version`; nothing, with a one-line reason,
// for anything else.
std::optional<State> read_state(std::span<const std::uint8_t> in, std::string_view version, std::string& error);

// The recording with each run of idle polls as the session writes one,
// split only at the longest run a line holds: a game played back from a
// state and on records the very bytes the saved one would.
std::vector<replay::Event> joined_idle(const std::vector<replay::Event>& events);

}  // namespace console::libretro
