// The process entry: reads the command line, sets the terminal up, plays,
// records a game, or plays a recorded one back.
#include <chrono>
#include <functional>
#include <memory>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <unistd.h>

#include "console/console.h"
#include "console/lcd_image.h"
#include "console/one_line.h"
#include "console/png.h"
#include "console/recording.h"
#include "console/replay.h"
#include "console/terminal.h"
#include "console/window/loader.h"
#include "console/window/window.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "shell/trace.h"

#ifndef GRONAK_VERSION
#define GRONAK_VERSION "1.0.0"
#endif

namespace {

namespace replay = console::replay;

// Exit statuses beyond 0 (played to the end).
constexpr int status_cannot_start = 1;  // no terminal, or the recording cannot be written
constexpr int status_bad_input = 2;     // bad command line, or a bad recording
constexpr int status_out_of_sync = 3;   // the recording does not fit the game

// How long a playback in the terminal shows each screen where the player
// stopped to press a key, at 100 % speed.
constexpr console::Duration key_beat = std::chrono::milliseconds(300);

int complain(const std::string& message, int status) {
  std::fprintf(stderr, "gronak: %s\n", message.c_str());
  return status;
}

int out_of_sync(int line) {
  return complain("replay out of sync at line " + std::to_string(line), status_out_of_sync);
}

console::Settings settings_of(const shell::Options& options) {
  console::Settings settings;
  settings.speed_percent = options.speed_percent;
  settings.seed = options.seed;
  return settings;
}

// Where the player looks: the terminal, or with --window the LCD in a window.
std::unique_ptr<console::Frontend> open_screen([[maybe_unused]] const shell::Options& options,
                                               std::string& error) {
#ifdef GRONAK_WINDOW
  if (options.window) {
    console::window::Settings settings;
    settings.screenshot_scale = options.screenshot_scale;
    return console::window::open_window(settings, error);
  }
#endif
  return console::Terminal::open(error);
}

// Plays until the game ends, or the player closes the window: the program
// then ends as if the game had.
void play_until_closed(const std::function<void()>& game) {
  try {
    game();
  } catch (const console::window::Closed&) {
  }
}

int play_back(const shell::Options& options) {
  std::string error;
  auto events = replay::load(options.replay_file, error);
  if (!events) return complain(error, status_bad_input);

  if (options.headless) {
    const std::string& shot = options.screenshot_file;
    // Refused before the playback, so that the refusal comes at once; the
    // writer refuses again if the file appears meanwhile.
    if (!shot.empty() && !options.force && ::access(shot.c_str(), F_OK) == 0)
      return complain("cannot write '" + console::one_line(shot) + "': the file already exists (--force overwrites it)",
                      status_cannot_start);
    std::ios::sync_with_stdio(false);
    std::optional<console::LcdImage> last_screen;
    // The final state is asked for while the last screen is still the console's.
    const auto final_state = [&] {
      if (!shot.empty()) last_screen = console::render_lcd(console::display());
      return shell::trace_state();
    };
    const replay::Outcome outcome = replay::play_headless(std::move(*events), shell::main, final_state, std::cout);
    if (outcome.kind == replay::Outcome::OutOfSync) return out_of_sync(outcome.line);
    if (last_screen && !console::write_png(shot, *last_screen, options.screenshot_scale, options.force, error))
      return complain(error, status_cannot_start);
    return outcome.status();
  }

  auto terminal = open_screen(options, error);
  if (!terminal) return complain(error, status_cannot_start);
  replay::Viewer viewer(*terminal);
  replay::Player player(std::move(*events));
  player.viewer = &viewer;
  player.key_beat = key_beat * options.speed_percent / 100;
  console::install(viewer, settings_of(options), &player);
  int sync_error_line = 0;
  try {
    shell::main();
    if (!player.done()) sync_error_line = player.next_line();
  } catch (const replay::Finished&) {
    // The recording stops mid-game: leave its last screen up until the
    // viewer has seen it.
    terminal->present(console::display());
    play_until_closed([&] { terminal->read_key(); });
  } catch (const replay::Stopped&) {
  } catch (const console::window::Closed&) {
  } catch (const replay::OutOfSync& e) {
    sync_error_line = e.line;
  }
  terminal.reset();  // the terminal back as it was before any message
  if (sync_error_line) return out_of_sync(sync_error_line);
  return 0;
}

int record(const shell::Options& options) {
  std::string error;
  // Before the terminal is touched, so that a refusal reads plainly.
  auto recorder = replay::Recorder::create(options.record_file, options.force, error);
  if (!recorder) return complain(error, status_cannot_start);
  auto terminal = open_screen(options, error);
  if (!terminal) {
    recorder->discard();
    return complain(error, status_cannot_start);
  }
  const console::Settings settings = settings_of(options);
  console::LiveInput live(*terminal, settings.seed);
  recorder->record_from(live);
  console::install(*terminal, settings, recorder.get());
  play_until_closed(shell::main);  // a closed window keeps what was played
  recorder->finish();
  terminal.reset();
  if (!recorder->write_error().empty()) return complain(recorder->write_error(), status_cannot_start);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = shell::parse_options(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "gronak: %s\n%s", error.c_str(), shell::usage().c_str());
    return status_bad_input;
  }
  if (options->help) {
    std::fputs(shell::usage().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("%s\n", GRONAK_VERSION);  // the version alone, for scripts and packagers
    return 0;
  }
#ifndef GRONAK_WINDOW
  if (options->window) return complain("this build has no window (SDL2 was missing when it was built)", status_cannot_start);
#endif
  if (!options->replay_file.empty()) return play_back(*options);
  if (!options->record_file.empty()) return record(*options);

  auto terminal = open_screen(*options, error);
  if (!terminal) return complain(error, status_cannot_start);
  console::install(*terminal, settings_of(*options));
  play_until_closed(shell::main);
  return 0;
}
