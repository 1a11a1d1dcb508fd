// The recording and command-line entry points (the terminal's is in
// entry_terminal.cpp, apart from the curses header's macros).
#include "tests/fuzz/entry_points.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <streambuf>
#include <vector>

#include "console/console.h"
#include "console/headless/headless.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "fight/tuning.h"
#include "console/netplay/meeting.h"
#include "shell/options.h"
#include "shell/page_params.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "shell/trace.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {
namespace {

namespace replay = console::replay;

// A playback stops after this many requests (polls, reads, seeds): an idle
// run may ask for four billion polls, and a game fed keys can go on and on.
constexpr long long playback_steps = 100'000;
// Playback runs with pacing off, so no pause adds to its virtual clock: it
// must still read zero when the game stops, whichever way it stops.
constexpr console::Duration virtual_time_cap{0};
// More arguments than any real command line, so that the split stays cheap.
constexpr std::size_t most_arguments = 64;

// Keeps only the end of what is written: the checks read the trace's last
// lines, and a whole trace is not worth its memory.
class Tail : public std::streambuf {
 public:
  const std::string& text() const { return kept_; }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) keep(std::string(1, traits_type::to_char_type(c)));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    keep(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
  }

 private:
  static constexpr std::size_t wanted = 4096;
  void keep(std::string_view s) {
    kept_.append(s);
    if (kept_.size() > 2 * wanted) kept_.erase(0, kept_.size() - wanted);
  }
  std::string kept_;
};

// The last line number of a text as the parser counts lines.
int last_line(std::string_view text) {
  const auto newlines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return std::max(1, newlines + (!text.empty() && text.back() != '\n' ? 1 : 0));
}

std::string parse_error_fault(const std::string& error, std::string_view text) {
  // Past the size limit the message names the limit, and no line.
  if (text.size() > replay::max_recording_bytes)
    return error == "fuzz.rec: larger than 1 MiB, the limit of a recording" ? "" : "not refused for its size: " + shown(error);
  const std::string prefix = "fuzz.rec:";
  if (error.rfind(prefix, 0) != 0) return "the error does not name the file: " + shown(error);
  if (!one_clean_line(error)) return "the error is not one clean line: " + shown(error);
  int line = 0;
  std::size_t at = prefix.size();
  while (at < error.size() && error[at] >= '0' && error[at] <= '9' && line < 1'000'000)
    line = line * 10 + (error[at++] - '0');
  if (at == prefix.size() || at >= error.size() || error[at] != ':')
    return "the error names no line: " + shown(error);
  if (line < 1 || line > last_line(text))
    return "the error names line " + std::to_string(line) + " of a text of " + std::to_string(last_line(text)) +
           " lines";
  return {};
}

std::string events_fault(const std::vector<replay::Event>& events, std::string_view text) {
  int previous = 1;  // the header's
  for (const replay::Event& e : events) {
    if (e.line <= previous || e.line > last_line(text))
      return "event at line " + std::to_string(e.line) + " after line " + std::to_string(previous);
    previous = e.line;
    if (e.kind == replay::Event::Key && e.value > 255) return "key code " + std::to_string(e.value);
    if (e.kind == replay::Event::Idle && e.value < 1) return "an idle run of no poll";
  }
  return {};
}

// The value of the last parameter `name` of a query, as a browser's
// URLSearchParams splits it (without its percent-decoding, which the page
// does not ask for either).
std::optional<std::string_view> last_value(std::string_view query, std::string_view name) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  std::optional<std::string_view> found;
  for (std::size_t at = 0; at <= query.size();) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string_view pair = query.substr(at, end - at);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name) found = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    at = end + 1;
  }
  return found;
}

// The command line's reading of one option's value, when it can take it
// (an argument holds no NUL byte).
std::optional<shell::Options> option_with(const char* option, std::string_view value) {
  if (value.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string v(value);
  const char* argv[] = {"gronak", option, v.c_str(), nullptr};
  std::string error;
  return shell::parse_options(3, argv, error);
}

}  // namespace

namespace {

// Where a game stands: its screen and every field of its state.
std::string standing() { return console::display().text.dump() + shell::trace_state(); }

// Continues `events` as the program continues a kept game, until the player
// walks away at the first request once it is live.
struct Continued {
  shell::Session::Result result;
  std::string warning;
  std::string where;  // where the game stands then
  std::string text;   // the session's recording
};
// Nothing when the continue goes on past the step limit.
std::optional<Continued> continued(const std::vector<replay::Event>& events, console::MemoryStore& store) {
  console::Headless player;
  player.polls_after_end_limit = 0;
  player.record_frames = false;
  shell::Session::Options options;
  options.settings.speed_percent = 0;
  options.settings.seed = 1;
  options.store = &store;
  options.step_limit = playback_steps;
  shell::Session session(player, options);
  session.continue_from(events, true);
  Continued c;
  try {
    c.result = session.run();
  } catch (const console::ScriptEnded&) {
  } catch (const replay::StepLimit&) {
    return std::nullopt;
  }
  c.warning = session.warning();
  c.where = standing();
  c.text = session.text();
  return c;
}

}  // namespace

std::string kept_game(std::string_view bytes) {
  std::string error;
  const auto events = replay::parse(bytes, "fuzz.rec", error);
  if (!events) return parse_error_fault(error, bytes);
  if (std::string fault = events_fault(*events, bytes); !fault.empty()) return fault;

  console::MemoryStore store;
  store.game = std::string(bytes);
  const auto first = continued(*events, store);
  if (!first) return "";
  if (first->warning.find('\n') != std::string::npos) return "a warning of more than one line: " + first->warning;
  if (!first->warning.empty()) {
    // A kept game that does not play is set aside, whole, and a new game starts.
    if (first->warning.find("does not play") != std::string::npos && store.bad != std::string(bytes))
      return "a kept game that does not play was not set aside: " + first->warning;
    return "";
  }
  if (store.bad) return "a kept game that plays was set aside";
  // The session's own recording of it continues to the very same point.
  const auto again_events = replay::parse(first->text, "again.rec", error);
  if (!again_events) return "the session's recording does not parse: " + error;
  console::MemoryStore other;
  const auto again = continued(*again_events, other);
  if (!again) return "";
  if (!again->warning.empty()) return "the session's recording does not continue: " + again->warning;
  if (again->where != first->where) return "the session's recording continues elsewhere than the game stood";
  return "";
}

std::string recording(std::string_view bytes) {
  std::string error;
  const auto events = replay::parse(bytes, "fuzz.rec", error);
  if (!events) return parse_error_fault(error, bytes);
  if (std::string fault = events_fault(*events, bytes); !fault.empty()) return fault;

  // Every playback starts from the program's start, as a new process would.
  fight::restore_program_start();
  Tail tail;
  std::ostream out(&tail);
  console::Duration clock_at_end{0};
  const auto game = [&clock_at_end] {
    // Reads the clock however the game stops, the player's exceptions included.
    struct ClockReader {
      console::Duration& at_end;
      ~ClockReader() { at_end = console::frontend().now(); }
    } reader{clock_at_end};
    shell::main();
  };
  const replay::Outcome outcome = replay::play_headless(*events, game, shell::trace_state, out, playback_steps);

  if (clock_at_end > virtual_time_cap) return "the playback's virtual clock moved";
  switch (outcome.kind) {
    case replay::Outcome::OutOfSync: {
      const bool an_event = std::any_of(events->begin(), events->end(),
                                        [&](const replay::Event& e) { return e.line == outcome.line; });
      if (!an_event) return "out of sync at line " + std::to_string(outcome.line) + ", which holds no event";
      break;
    }
    case replay::Outcome::Complete: {
      // The trace ends with "end", the last screen and the game's state.
      const std::string& text = tail.text();
      const std::string state = shell::trace_state();
      if (text.size() < state.size() || text.compare(text.size() - state.size(), state.size(), state) != 0)
        return "a complete playback whose trace does not end with the game's state";
      if (text.find("end\n|") == std::string::npos && text.find("end\n[lcd]") == std::string::npos)
        return "a complete playback whose trace has no end screen";
      break;
    }
    case replay::Outcome::StepLimit:
      break;
  }
  return {};
}

std::string options(std::string_view bytes) {
  std::vector<std::string> arguments;
  for (std::size_t at = 0; at <= bytes.size() && !bytes.empty() && arguments.size() < most_arguments;) {
    const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
    arguments.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  std::vector<const char*> argv{"gronak"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  std::string error;
  const auto parsed = shell::parse_options(static_cast<int>(argv.size() - 1), argv.data(), error);
  if (!parsed) {
    if (!one_clean_line(error)) return "the error is not one clean line: " + shown(error);
    return {};
  }
  // What the program's entry takes for granted of an accepted command line.
  const shell::Options& o = *parsed;
  if (o.speed_percent < 0 || o.speed_percent > 1000) return "speed " + std::to_string(o.speed_percent);
  if (!o.record_file.empty() && !o.replay_file.empty()) return "both --record and --replay";
  if (o.headless && o.replay_file.empty()) return "--headless without --replay";
  if (o.seed && !o.replay_file.empty()) return "--seed with --replay";
  if (!o.gif_file.empty() && o.replay_file.empty()) return "--gif without --replay";
  if ((o.gif_from || o.gif_to) && o.gif_file.empty()) return "a cut without --gif";
  if ((o.gif_from && *o.gif_from < 1) || (o.gif_from && o.gif_to && *o.gif_from > *o.gif_to))
    return "a cut that ends before it starts";
  if (o.gif_scale < 1 || o.gif_scale > 16) return "GIF scale " + std::to_string(o.gif_scale);
  if (o.net.role != shell::NetOptions::none && (!o.replay_file.empty() || o.continue_game))
    return "a network match with --replay or --continue";
  if (o.net.role == shell::NetOptions::join && ((o.net.online ? o.net.code.empty() : o.net.address.empty()) || o.seed))
    return "--join without a host, --online CODE without a code, or either with --seed";
  // An online match's code is the meeting's: 8 characters of its alphabet.
  if (!o.net.code.empty() && (!(o.net.online || o.net.watch) || o.net.code.size() != console::net::meeting::code_length ||
                              o.net.code.find_first_not_of(console::net::meeting::alphabet) != std::string::npos))
    return "a code that is not one: " + o.net.code;
  // A spectator meets at the meeting point too, and needs nothing else.
  if (!o.net.online && ((!o.net.watch && !o.net.meet.empty()) || !o.net.stun.empty() || !o.net.turn.empty() || o.net.relay_only))
    return "an online match's settings without --online (--watch takes --meet alone)";
  if (o.net.watch && (o.net.code.empty() || o.net.online || o.net.role != shell::NetOptions::none))
    return "--watch without its code, or with a match of its own";
  if (o.net.role == shell::NetOptions::none && o.net.input_delay) return "--input-delay without a match";
  return {};
}

std::string page_params(std::string_view bytes) {
  std::string error = "left from before";
  const shell::PageParams p = shell::parse_page_params(bytes, error);
  if (!error.empty() && !one_clean_line(error)) return "the message is not one clean line: " + shown(error);
  if (p.speed_percent < 0 || p.speed_percent > 1000) return "speed " + std::to_string(p.speed_percent);

  // The page takes a value exactly when --speed or --seed takes it, with the
  // same meaning; a bad one leaves the default and says so.
  bool all_good = true;
  if (const auto v = last_value(bytes, "speed")) {
    const auto o = option_with("--speed", *v);
    all_good = all_good && o;
    if (p.speed_percent != (o ? o->speed_percent : 100))
      return "speed " + std::to_string(p.speed_percent) + " from '" + shown(*v) + "'";
  } else if (p.speed_percent != 100) {
    return "speed " + std::to_string(p.speed_percent) + " with no speed parameter";
  }
  if (const auto v = last_value(bytes, "seed")) {
    const auto o = option_with("--seed", *v);
    all_good = all_good && o;
    if (p.seed != (o ? o->seed : std::nullopt)) return "another seed from '" + shown(*v) + "'";
  } else if (p.seed) {
    return "a seed with no seed parameter";
  }
  // ?versus=1 is --versus, ?versus=0 its absence; anything else is bad.
  if (const auto v = last_value(bytes, "versus")) {
    all_good = all_good && (*v == "1" || *v == "0");
    if (p.versus != (*v == "1")) return "versus " + std::to_string(p.versus) + " from '" + shown(*v) + "'";
  } else if (p.versus) {
    return "versus with no versus parameter";
  }
  if (all_good != error.empty()) return "the message does not match the values: " + shown(error);
  return {};
}

}  // namespace fuzz
