// The command line: presentation options only; with none the game plays as
// it always has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace shell {

struct Options {
  int speed_percent = 100;
  std::optional<std::uint32_t> seed;
  std::string record_file;
  bool force = false;
  std::string replay_file;
  bool headless = false;
  std::string screenshot_file;  // the last screen of a headless playback, as PNG
  int screenshot_scale = 1;     // pixels of the PNG per LCD pixel, also for F12 in the window
  std::string gif_file;         // --gif: the playback as an animated GIF
  std::optional<long> gif_from, gif_to;  // cut to these keys of the trace, from 1
  int gif_scale = 2;            // pixels of a GIF per LCD pixel (--screenshot-scale), also for F9 in the window
  bool window = false;
  std::string language;         // --lang: the texts' language; empty: the environment's
  bool versus = false;          // --versus: a new game is a versus match
  bool continue_game = false;   // --continue: the kept game, or continue_file
  std::string continue_file;
  bool help = false;
  bool version = false;
};

// Parses argv; on a bad command line returns nothing and sets `error` to
// one line.
std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error);
// The usage text of --help, key legend included.
std::string usage();

}  // namespace shell
