// The fuzz targets' entry points: each takes one input as raw bytes, drives
// the game's real code with it and returns what went wrong, or nothing. The
// libFuzzer binaries (tests/fuzz/) and the ordinary test suite, which replays
// tests/fuzz-regressions/ under g++, both call these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/frontend.h"

namespace fuzz {

// A recording file: parsed, then whatever parses is played back headless.
std::string recording(std::string_view bytes);
// A kept game (or a --continue FILE): continued as the program continues it.
std::string kept_game(std::string_view bytes);
// Bytes as a terminal sends them, through ncurses' decoder to the game's keys.
std::string terminal_bytes(std::string_view bytes);
// The keys the game reads when a UTF-8 xterm sends `bytes` (the first 1024)
// at once; `failure` says why there is no keyboard to type them at.
std::vector<console::Key> keys_for_bytes(std::string_view bytes, std::string& failure);
// A command line: the input split into arguments at NUL bytes.
std::string options(std::string_view bytes);
// The query of the web page's URL (?seed=N&speed=P), checked against the
// command line's reading of the same values.
std::string page_params(std::string_view bytes);

// Packets from the other side of a network match, hostile ones among them.
std::string net_packets(std::string_view bytes);
// A message at the meeting point of an online match, as anyone who knows the
// code could publish it: whatever reads is written again and read the same.
std::string meeting(std::string_view bytes);
// A state of the libretro core, as RetroArch hands one back.
std::string libretro_state(std::string_view bytes);
// What a host publishes for its spectators (a batch or the recording so
// far), as anyone who knows the code could publish it: whatever reads is
// written again the same, signed it opens, and no other key's opens it.
std::string watch_batch(std::string_view bytes);

struct Target {
  std::string_view name;  // also the folder of its seeds and regressions
  std::string (*run)(std::string_view bytes);
};

inline constexpr Target targets[] = {
    {"recording", recording},
    {"kept_game", kept_game},
    {"terminal", terminal_bytes},
    {"options", options},
    {"page_params", page_params},
    {"net_packets", net_packets},
    {"meeting", meeting},
    {"libretro_state", libretro_state},
    {"watch_batch", watch_batch},
};

}  // namespace fuzz
