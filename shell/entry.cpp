// The process entry: reads the command line, sets the terminal up, plays,
// records a game, or plays a recorded one back.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "console/pictures/gif_file.h"
#include "console/lcd_image.h"
#include "console/one_line.h"
#include "console/pictures/png.h"
#include "console/recording/state_store.h"
#include "console/recording/replay.h"
#include "console/terminal/terminal.h"
#include "console/window/loader.h"
#include "console/window/window.h"
#include "console/netplay/enet.h"
#include "shell/language.h"
#include "shell/pictures.h"
#include "shell/options.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "shell/trace.h"
#include "shell/netplay/play.h"
#ifdef GRONAK_ONLINE
#include "shell/netplay/online.h"
#include "shell/netplay/watch.h"
#endif
#include "shell/netplay/texts.h"

#ifndef GRONAK_VERSION
#define GRONAK_VERSION "1.0.0"
#endif

namespace {

namespace replay = console::replay;

// Exit statuses beyond 0 (played to the end).
constexpr int status_cannot_start = 1;  // no terminal, or the recording cannot be written
constexpr int status_bad_input = 2;     // bad command line, or a bad recording
constexpr int status_out_of_sync = 3;   // the recording does not fit the game
constexpr int status_network = 4;       // a network match that could not start, or ended early

// How long a playback in the terminal shows each screen where the player
// stopped to press a key, at 100 % speed.
constexpr console::Duration key_beat = std::chrono::milliseconds(300);

// One line on stderr; returns `status`.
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
    settings.catalogue = console::catalogue();
    return console::window::open_window(settings, error);
  }
#endif
  return console::Terminal::open(error);
}

// Plays until the game ends, or the player closes the window: the program
// then ends as if the game had. A signal that asks the program to end
// unwinds the game too: its number, for the caller to end by it once the
// screen is let go.
int play_until_closed(const std::function<void()>& game) {
  try {
    game();
  } catch (const console::window::Closed&) {
  } catch (const console::Signalled& s) {
    return s.signal;
  }
  return 0;
}

// Ends the program by `sig`, as it would have without the game's handler.
[[noreturn]] void die_by(int sig) {
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);
}

// Where the game is kept between runs; in memory where no folder can be
// had, so that quick save and load still work for this run.
struct Keeping {
  std::unique_ptr<console::FileStore> files;
  console::MemoryStore memory;
  std::string error;  // why there is no folder
  Keeping() {
    files = console::FileStore::open(error);
    memory.outlives_program = false;
    memory.not_lasting_because = error;
  }
  console::Store& store() { return files ? static_cast<console::Store&>(*files) : memory; }
};

// The lines to print once the terminal is back: what went wrong meanwhile.
int finish_session(shell::Session& session, std::unique_ptr<console::Frontend> screen,
                   const console::LineFile* record) {
  session.finish();
  screen.reset();  // the terminal back as it was before any message
  if (!session.warning().empty()) complain(session.warning(), 0);
  // Every write that was not taken, each once (the player saw them too).
  for (const std::string& e : session.errors()) complain(e, 0);
  if (record && !record->error().empty()) return complain(record->error(), status_cannot_start);
  return session.recording_cut() ? status_cannot_start : 0;
}

// The window's GIFs (F9): gronak-NNNN.gif in the current folder, beside its
// screenshots.
struct NumberedGifs : shell::gif::Out {
  explicit NumberedGifs(int scale) : scale(scale) { key_beat = ::key_beat; }
  int scale;
  std::unique_ptr<console::gif::Writer> open(std::string& name, std::string& error) override {
    return console::gif::File::create_numbered(scale, name, error);
  }
};

bool refuse_existing(const std::string& file, const shell::Options& options, std::string& error) {
  if (file.empty() || options.force || ::access(file.c_str(), F_OK) != 0) return false;
  error = "cannot write '" + console::one_line(file) + "': the file already exists (--force overwrites it)";
  return true;
}

// A folder given where a file is written is said to be one at once, forced
// or not: "already exists" would hint at --force, which then fails.
bool refuse_folder(const std::string& file, std::string& error) {
  struct stat st;
  if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  error = "cannot write '" + console::one_line(file) + "': it is a folder (give a file's name)";
  return true;
}

// What is made of a playback never replaces the recording played, whatever
// name reaches it (a link, a hard link): a slip of the tab key would lose it.
bool refuse_the_recording(const std::string& file, const shell::Options& options, std::string& error) {
  struct stat out, in;
  if (file.empty() || ::stat(file.c_str(), &out) != 0 || ::stat(options.replay_file.c_str(), &in) != 0) return false;
  if (out.st_dev != in.st_dev || out.st_ino != in.st_ino) return false;
  error = "cannot write '" + console::one_line(file) + "': it is the recording played back";
  return true;
}

// --gif: the playback at 1x as an animated GIF, whole or cut to keys.
int write_gif(const shell::Options& options, const std::vector<replay::Event>& events) {
  std::string error;
  console::film::Timeline timeline;
  const replay::Outcome outcome = shell::gif::time(events, key_beat, timeline);
  if (outcome.kind == replay::Outcome::OutOfSync) return out_of_sync(outcome.line);
  shell::gif::Clip clip;
  if (options.gif_from || options.gif_to) {
    const long keys = static_cast<long>(timeline.keys.size());
    clip.kind = shell::gif::Clip::keys;
    clip.from = options.gif_from.value_or(1);
    clip.to = options.gif_to.value_or(keys);
    const bool from_outside = options.gif_from && clip.from > keys;
    if (from_outside || clip.to > keys || clip.from > clip.to) {
      const std::string option = from_outside ? "--gif-from " + std::to_string(clip.from) : "--gif-to " + std::to_string(clip.to);
      return complain(option + " is outside the recording: '" + console::one_line(options.replay_file) + "' has " +
                          (keys == 0 ? std::string("no key") : "keys 1 to " + std::to_string(keys)),
                      status_bad_input);
    }
  }
  // Ctrl-C or a kill meanwhile leaves no partial GIF, as a full disk does not.
  console::gif::File::remove_unfinished_on_signals();
  auto file = console::gif::File::create(options.gif_file, options.gif_scale, options.force, error);
  if (!file) return complain(error, status_cannot_start);
  if (!shell::gif::write(events, key_beat, shell::gif::span_of(clip, timeline), *file, error))
    return complain(error, status_cannot_start);
  return 0;
}

int play_back(const shell::Options& options) {
  std::string error;
  auto events = replay::load(options.replay_file, error);
  if (!events) return complain(error, status_bad_input);
  // As a screenshot, refused before the playback; File refuses it again if
  // it appears meanwhile.
  if (refuse_folder(options.gif_file, error) || refuse_folder(options.screenshot_file, error) ||
      refuse_the_recording(options.gif_file, options, error) ||
      refuse_the_recording(options.screenshot_file, options, error) || refuse_existing(options.gif_file, options, error))
    return complain(error, status_cannot_start);
  if (!options.gif_file.empty() && !options.headless) return write_gif(options, *events);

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
    const replay::Outcome outcome = replay::play_headless(*events, shell::main, final_state, std::cout);
    if (outcome.kind == replay::Outcome::OutOfSync) return out_of_sync(outcome.line);
    if (last_screen && !console::write_png(shot, *last_screen, options.screenshot_scale, options.force, error))
      return complain(error, status_cannot_start);
    if (outcome.status() == 0 && !options.gif_file.empty()) return write_gif(options, *events);
    return outcome.status();
  }

  Keeping keeping;
  auto screen = open_screen(options, error);
  if (!screen) return complain(error, status_cannot_start);
  shell::Session::Options so;
  so.settings = settings_of(options);
  so.store = &keeping.store();
  so.key_beat = key_beat;
  NumberedGifs gifs(options.gif_scale);
  so.gif = &gifs;
  shell::Session session(*screen, so);
  session.watch(std::move(*events));
  shell::Session::Result result;
  const int ending = play_until_closed([&] { result = session.run(); });
  const int status = finish_session(session, std::move(screen), nullptr);
  if (ending) die_by(ending);
  if (result.kind == shell::Session::Result::out_of_sync) return out_of_sync(result.line);
  return status;
}

// Live play: a new game, or the one to continue; recorded to a file if asked,
// and kept as it goes.
int play(const shell::Options& options) {
  std::string error;
  Keeping keeping;
  std::vector<replay::Event> start;
  if (options.continue_game && !options.continue_file.empty()) {
    auto events = replay::load(options.continue_file, error);
    if (!events) return complain(error, status_bad_input);
    // Played back unseen first: a file that the game does not take is
    // refused at once, as one with a syntax error is.
    if (const int line = shell::Session::misfit_line(*events))
      return complain(console::one_line(options.continue_file) + ":" + std::to_string(line) +
                          ": out of sync: the game does not take this event there",
                      status_bad_input);
    start = std::move(*events);
  }
  // Before the terminal is touched, so that a refusal reads plainly.
  std::unique_ptr<console::LineFile> record;
  // A new game's first line, its version: a versus match's says `versus`
  // next, the first thing the game takes. A game continued is written whole
  // once it plays.
  const std::string_view first_line = options.versus ? replay::versus_header : replay::header;
  if (!options.record_file.empty()) {
    // A file it replaces (--force) is emptied only once the game can start.
    record = console::LineFile::open(options.record_file, options.force, error);
    if (!record) return complain(error, status_cannot_start);
    if (record->created() && !record->begin(std::string(first_line) + "\n")) {
      ::unlink(options.record_file.c_str());
      return complain(record->error(), status_cannot_start);
    }
  }
  auto screen = open_screen(options, error);
  if (!screen) {
    if (record && record->created()) ::unlink(options.record_file.c_str());
    return complain(error, status_cannot_start);
  }
  if (record && !record->created() && !record->begin(std::string(first_line) + "\n")) {
    screen.reset();  // the terminal back before the message
    return complain(record->error(), status_cannot_start);
  }
  shell::Session::Options so;
  so.settings = settings_of(options);
  so.store = &keeping.store();
  so.record = record.get();
  so.record_name = options.record_file;
  NumberedGifs gifs(options.gif_scale);
  so.gif = &gifs;
  so.versus = options.versus;
  shell::Session session(*screen, so);
  if (options.continue_game && options.continue_file.empty())
    session.continue_kept();
  else
    session.continue_from(std::move(start));
  const int ending = play_until_closed([&] { session.run(); });  // a closed window keeps what was played
  const int status = finish_session(session, std::move(screen), record.get());
  if (ending) die_by(ending);
  return status;
}

// A network match: hosted on a port, or joined at a host; recorded and kept
// as every game is.
int play_network(const shell::Options& options) {
  namespace net = console::net;
  std::string error;
  Keeping keeping;
  std::unique_ptr<console::LineFile> record;
  if (!options.record_file.empty()) {
    record = console::LineFile::create(options.record_file, options.force, std::string(replay::versus_header) + "\n", error);
    if (!record) return complain(error, status_cannot_start);
  }
  const bool hosting = options.net.role == shell::NetOptions::host;
  const std::uint16_t port = options.net.port ? options.net.port : net::default_port;
  std::unique_ptr<net::Transport> line;
  std::vector<std::string> where;
#ifdef GRONAK_ONLINE
  std::optional<netplay::online::Settings> online;
  if (options.net.online) {
    online = netplay::online::read_settings(options.net, error);
    if (!online) {
      if (record && !options.force) ::unlink(options.record_file.c_str());
      return complain(error, status_bad_input);
    }
  }
#else
  if (options.net.online) return complain("this build has no online matches (it was built without GStreamer)", status_cannot_start);
#endif
  if (!options.net.online) {
    std::unique_ptr<net::Enet> enet = hosting ? net::Enet::host(port, error) : net::Enet::join(options.net.address, port, error);
    if (!enet) return complain(error, status_network);
    if (hosting) {
      for (const std::string& address : net::local_addresses()) where.push_back(address + ":" + std::to_string(enet->port()));
    } else {
      where.push_back(options.net.address + ":" + std::to_string(port));
    }
    line = std::move(enet);
  }
  auto screen = open_screen(options, error);
  if (!screen) {
    if (record && !options.force) ::unlink(options.record_file.c_str());
    return complain(error, status_cannot_start);
  }
#ifdef GRONAK_ONLINE
  netplay::online::Meeting met;
  std::optional<netplay::online::BrokerChannel> channel;
  std::optional<netplay::watch::Stream> stream;
  std::optional<netplay::watch::Watched> watched;
  if (online) {
    // Met by a code: a transport that is open already, or why not.
    const int closed = play_until_closed([&] { met = netplay::online::meet(*screen, *online, hosting, options.net.code, GRONAK_VERSION); });
    if (closed || !met.transport) {
      screen.reset();
      if (record && !options.force) ::unlink(options.record_file.c_str());
      if (closed) die_by(closed);
      if (met.gave_up || met.error.empty()) return 0;  // Esc, or the window closed
      return complain(met.error, met.cannot_start ? status_cannot_start : status_network);
    }
    line = std::move(met.transport);
    if (met.broker) {
      // The host publishes the match for its spectators through the same
      // meeting point; the players' line is not touched.
      channel.emplace(*met.broker);
      stream.emplace(*channel, met.code, *met.signer, screen->now());
      watched.emplace(*screen, *stream);
    }
  }
#endif
  netplay::Config config;
  config.role = hosting ? netplay::Role::host : netplay::Role::guest;
  config.version = GRONAK_VERSION;
  config.input_delay = static_cast<std::uint8_t>(options.net.input_delay.value_or(netplay::default_input_delay));
  config.seed = options.seed ? *options.seed : static_cast<std::uint32_t>(screen->calendar_seconds());
  config.speed = static_cast<std::uint16_t>(options.speed_percent);
  config.tick = netplay::tick_at(options.speed_percent);
  if (!hosting && !options.net.online) config.reach_for = netplay::default_reach_for;
  if (hosting) config.hello_within = netplay::default_hello_within;
  shell::Session::Options so;
  so.store = &keeping.store();
  so.record = record.get();
  // GRONAK_NETPLAY_LOG names a file for what the link did: each rollback,
  // and the match's figures at its end.
  std::FILE* log = nullptr;
  if (const char* path = std::getenv("GRONAK_NETPLAY_LOG"); path && *path) log = std::fopen(path, "w");
  // Each line stamped with the milliseconds since the program's clock began.
  const auto note = [log](const std::string& text) {
    if (!log) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    std::fprintf(log, "%lld %s\n", static_cast<long long>(ms.count()), text.c_str());
    std::fflush(log);
  };
  netplay::Result result;
  console::Frontend* match_screen = screen.get();
  netplay::Observer* observer = nullptr;
#ifdef GRONAK_ONLINE
  if (watched) {
    match_screen = &*watched;
    observer = &*stream;
  }
#endif
  const int ending =
      play_until_closed([&] { result = netplay::play_match(*match_screen, *line, config, so, where, note, observer); });
#ifdef GRONAK_ONLINE
  if (stream) {
    // The end and the last word go out before the meeting point is left.
    stream->finish(screen->now());
    for (int i = 0; i < 100 && !met.broker->all_sent(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  watched.reset();
#endif
  if (log) {
    std::fprintf(log, "ticks %u rollbacks %ld played-again %ld sent %llu received %llu\n", result.ticks,
                 result.rollbacks, result.ticks_played_again, static_cast<unsigned long long>(result.bytes_sent),
                 static_cast<unsigned long long>(result.bytes_received));
    std::fclose(log);
  }
  screen.reset();
  line.reset();  // the goodbye goes before the program ends
  if (ending) die_by(ending);
  if (keeping.files && !keeping.files->error().empty()) complain(keeping.files->error(), 0);
  if (record && !record->error().empty()) return complain(record->error(), status_cannot_start);
  if (result.kind != netplay::Result::ended) return 0;
  const netplay::Ending& e = result.ending;
  char line_text[300];
  switch (e.kind) {
    case netplay::Ending::refused:
      std::snprintf(line_text, sizeof line_text, netplay::texts::cli_refused, console::one_line(e.their_version).c_str(),
                    GRONAK_VERSION);
      return complain(line_text, status_network);
    case netplay::Ending::unreachable:
      std::snprintf(line_text, sizeof line_text, netplay::texts::cli_unreachable, where.empty() ? "the other player" : console::one_line(where.front()).c_str());
      return complain(line_text, status_network);
    case netplay::Ending::busy:
      std::snprintf(line_text, sizeof line_text, netplay::texts::cli_busy, console::one_line(where.front()).c_str());
      return complain(line_text, status_network);
    case netplay::Ending::desync:
      if (e.frame) std::snprintf(line_text, sizeof line_text, netplay::texts::cli_desync, e.frame);
      else std::snprintf(line_text, sizeof line_text, "%s", netplay::texts::cli_desync_elsewhere);
      break;
    case netplay::Ending::left_there:
      std::snprintf(line_text, sizeof line_text, "%s", netplay::texts::cli_gone);
      break;
    default:
      std::snprintf(line_text, sizeof line_text, "%s", netplay::texts::cli_lost);
      break;
  }
  complain(line_text, 0);
  // Where the match so far can be watched: this side's whole recording after
  // a desync, beside the kept game, so that both sides' can be compared.
  std::string kept = !options.record_file.empty() ? options.record_file
                     : keeping.files             ? keeping.files->name()
                                                 : std::string();
  if (e.kind == netplay::Ending::desync && console::FileStore::folder()) {
    const std::string path = *console::FileStore::folder() + (hosting ? "/desync-player1.rec" : "/desync-player2.rec");
    if (console::write_whole(path, result.recording) == 0) kept = path;
  }
  if (!kept.empty()) {
    std::snprintf(line_text, sizeof line_text, netplay::texts::cli_kept, console::one_line(kept).c_str());
    complain(line_text, 0);
  }
  return status_network;
}

// A spectator of an online match: met at the same meeting point by the
// match's code, the match followed live as a playback that grows.
int watch_match(const shell::Options& options) {
#ifdef GRONAK_ONLINE
  std::string error;
  const auto online = netplay::online::read_settings(options.net, error);
  if (!online) return complain(error, status_bad_input);
  Keeping keeping;
  std::unique_ptr<console::LineFile> record;
  if (!options.record_file.empty()) {
    record = console::LineFile::create(options.record_file, options.force, std::string(replay::versus_header) + "\n", error);
    if (!record) return complain(error, status_cannot_start);
  }
  const auto drop_record = [&] {
    if (record && !options.force) ::unlink(options.record_file.c_str());
  };
  auto screen = open_screen(options, error);
  if (!screen) {
    drop_record();
    return complain(error, status_cannot_start);
  }
  netplay::online::Lookout found;
  int closed = play_until_closed([&] { found = netplay::online::look_up(*screen, *online, options.net.code); });
  if (closed || !found.broker) {
    screen.reset();
    drop_record();
    if (closed) die_by(closed);
    if (found.gave_up || found.error.empty()) return 0;
    return complain(found.error, found.cannot_start ? status_cannot_start : status_network);
  }
  netplay::online::BrokerChannel channel(*found.broker);
  netplay::watch::Spectator spectator(*screen, channel, options.net.code, found.key, found.id);
  shell::Session::Options so;
  so.settings = settings_of(options);
  so.store = &keeping.store();
  so.record = record.get();
  so.key_beat = key_beat;
  NumberedGifs gifs(options.gif_scale);
  so.gif = &gifs;
  netplay::watch::Watching seen;
  closed = play_until_closed([&] { seen = spectator.watch(so); });
  screen.reset();
  if (closed) die_by(closed);
  if (record && !record->error().empty()) return complain(record->error(), status_cannot_start);
  if (seen.kind == netplay::watch::Watching::out_of_sync)
    return complain("what the meeting point sent is not the players' match: its game and theirs differ", status_out_of_sync);
  return 0;
#else
  (void)options;
  return complain("this build has no online matches (it was built without GStreamer)", status_cannot_start);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = shell::parse_options(argc, argv, error);
  if (!options) {
    // As GNU tools do: the one fault, and where the whole usage is.
    std::fprintf(stderr, "gronak: %s\nTry 'gronak --help' for more information.\n", error.c_str());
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
  if (options->window) return complain("this build has no window (it was built without SDL2)", status_cannot_start);
#endif
  // The game's texts in the language asked for, or the one the player's
  // settings ask for; French, the game's own, where neither can be had.
  if (!shell::use_language(options->language.empty() ? shell::language_from_environment() : options->language, error)) {
    if (!options->language.empty()) return complain(error, status_cannot_start);
    complain(error + "; the texts stay French", 0);
  }
  if (!options->replay_file.empty()) return play_back(*options);
  if (options->net.watch) return watch_match(*options);
  if (options->net.role != shell::NetOptions::none) return play_network(*options);
  return play(*options);
}
