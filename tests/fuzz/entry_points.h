// The fuzz targets' entry points: each takes one input as raw bytes, drives
// the game's real code with it and returns what went wrong, or nothing. The
// libFuzzer binaries (tests/fuzz/) and the ordinary test suite, which replays
// tests/fuzz-regressions/ under g++, both call these.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

// A recording file: parsed, then whatever parses is played back headless.
std::string recording(std::string_view bytes);
// Bytes as a terminal sends them, through ncurses' decoder to the game's keys.
std::string terminal_bytes(std::string_view bytes);
// A command line: the input split into arguments at NUL bytes.
std::string options(std::string_view bytes);

struct Target {
  std::string_view name;  // also the folder of its seeds and regressions
  std::string (*run)(std::string_view bytes);
};

inline constexpr Target targets[] = {
    {"recording", recording},
    {"terminal", terminal_bytes},
    {"options", options},
};

}  // namespace fuzz
