#include "console/recording/replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "console/console.h"
#include "console/glyphs.h"
#include "console/headless/headless.h"
#include "console/one_line.h"

namespace console::replay {
namespace {

struct EventName {
  std::string_view word;
  Event::Kind kind;
  std::uint64_t low, high;
  const char* range;  // for the message when the number is out of range
  int player;
  bool versus_only;   // a word only a versus match's recording has
};

constexpr EventName event_names[] = {
    {"seed", Event::Seed, 0, UINT32_MAX, "a seed is a whole number from 0 to 4294967295", 1, false},
    {"idle", Event::Idle, 1, max_idle_run, "an idle count is a whole number from 1 to 4294967295", 1, false},
    {"key", Event::Key, 0, 255, "a key code is a whole number from 0 to 255", 1, false},
    {"key2", Event::Key, 0, 255, "a key code is a whole number from 0 to 255", 2, true},
};

// The line that says a recording is a versus match's, right after its first.
constexpr std::string_view versus_word = "versus";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits a line into its words at spaces and tabs.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

std::string too_large(const std::string& name) {
  return one_line(name) + ": larger than " + std::to_string(max_recording_bytes >> 20) +
         " MiB, the limit of a recording";
}
static_assert(max_recording_bytes % (1 << 20) == 0, "the message gives the limit in whole MiB");

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

namespace {
// Built by appending: g++ 12 warns falsely about prepending to a temporary.
std::string quoted(std::string_view s) {
  std::string q(1, '\'');
  q.append(s).push_back('\'');
  return q;
}
}  // namespace

std::optional<std::vector<Event>> parse(std::string_view text, const std::string& name,
                                        std::string& error) {
  std::vector<Event> events;
  int line_no = 0;
  bool versus = false;  // a version 2 recording: a versus match
  auto fail = [&](const std::string& why) {
    error = one_line(name) + ":" + std::to_string(line_no) + ": " + why;
    return std::nullopt;
  };
  if (text.size() > max_recording_bytes) {
    error = too_large(name);
    return std::nullopt;
  }
  const std::string first_lines = quoted(header) + ", or " + quoted(versus_header) + " for a versus match";
  std::size_t at = text.rfind(byte_order_mark, 0) == 0 ? byte_order_mark.size() : 0;
  if (text.size() == at) {
    line_no = 1;
    return fail("empty file, not a GRONAK recording (the first line must be " + first_lines + ")");
  }
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a file saved on Windows
    if (line_no == 1) {
      versus = line == versus_header;
      if (line != header && !versus)
        return fail("not a GRONAK recording (the first line must be " + first_lines + ", not " +
                    quoted(excerpt(line)) + ")");
      continue;
    }
    if (!line.empty() && line.front() == '#') continue;
    const auto words = words_of(line);
    if (words.empty()) continue;
    // A versus match says so before anything else, and only there.
    const bool says_versus = words.size() == 1 && words[0] == versus_word;
    if (versus && events.empty() && !says_versus)
      return fail("a versus match's recording says " + quoted(versus_word) + " first, not " + quoted(excerpt(line)));
    if (says_versus) {
      if (!versus || !events.empty())
        return fail(quoted(versus_word) + " comes only on the line after " + quoted(versus_header));
      events.push_back({Event::Versus, 0, line_no});
      continue;
    }
    const EventName* kind = nullptr;
    for (const EventName& e : event_names)
      if (e.word == words[0]) kind = &e;
    if (!kind)
      return fail("unknown event " + quoted(excerpt(words[0])) + (versus ? " (seed, idle, key or key2)" : " (seed, idle or key)"));
    if (kind->versus_only && !versus)
      return fail(quoted(kind->word) + " is player 2's key, which only a versus match has (" + quoted(versus_header) + ")");
    if (words.size() != 2) return fail(quoted(kind->word) + " takes exactly one number");
    std::uint64_t value = 0;
    const std::string_view number = words[1];
    const auto [stop, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && stop == number.data() + number.size() &&
                                                 (value < kind->low || value > kind->high)))
      return fail(quoted(excerpt(number)) + " is out of range: " + kind->range);
    if (ec != std::errc() || stop != number.data() + number.size())
      return fail(quoted(excerpt(number)) + " is not a number");
    events.push_back({kind->kind, static_cast<std::uint32_t>(value), line_no, kind->player});
  }
  // A version 2 file that ends before its `versus` line (the program ended
  // before the game asked which it plays) holds no game at all.
  return events;
}

std::optional<std::string> read_recording(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read '" + one_line(path) + "': " + std::strerror(errno);
    return std::nullopt;
  }
  return read_recording(fd, path, error);
}

std::optional<std::string> read_recording(int fd, const std::string& path, std::string& error) {
  // Read straight into the text, never more than one byte past the limit, so
  // that /dev/zero or a pipe that never ends costs no more than a real file.
  std::string text(max_recording_bytes + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot read '" + one_line(path) + "': " + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (size > max_recording_bytes) {
    error = too_large(path);
    return std::nullopt;
  }
  text.resize(size);
  return text;
}

std::optional<std::vector<Event>> load(const std::string& path, std::string& error) {
  const auto text = read_recording(path, error);
  if (!text) return std::nullopt;
  return parse(*text, path, error);
}

// ---------------------------------------------------------------- playback

void Viewer::check() {
  while (inner_.key_waiting()) {
    const Key k = inner_.read_key();
    if (!k.extended && (k.code == 'q' || k.code == 'Q')) throw Stopped{};
  }
}

void Viewer::sleep(Duration d) {
  // In short steps, so that q also stops the long pauses (the intro, a
  // knock-out) at once.
  constexpr Duration step = std::chrono::milliseconds(20);
  check();
  while (d > Duration::zero()) {
    const Duration now = d < step ? d : step;
    inner_.sleep(now);
    d -= now;
    check();
  }
}

void Player::check_viewer() {
  if (step_limit >= 0 && ++steps_ > step_limit) throw StepLimit{};
  if (viewer) viewer->check();
}

void Player::grow(const std::vector<Event>& events) {
  // An idle run used up at the end, grown: its polls taken stay taken.
  if (done() && !events_.empty() && events_.back().kind == Event::Idle && events.size() >= events_.size() &&
      events[events_.size() - 1].value > events_.back().value) {
    idle_used_ = events_.back().value;
    --next_;
  }
  events_ = events;
}

const Event& Player::next(bool blocking) {
  check_viewer();
  while (done())
    if (!more || !more()) throw Finished{};
  const Event& e = events_[next_];
  // A blocking read cannot meet an idle run: the live game never polled there.
  if (blocking && e.kind == Event::Idle) throw OutOfSync{e.line};
  return e;
}

bool Player::poll(int player) {
  const Event& e = next(false);
  if (e.kind == Event::Key) {
    // The key was found by the poll of the player it belongs to.
    if (e.player != player) throw OutOfSync{e.line};
    key_announced_ = true;
    return true;
  }
  if (e.kind != Event::Idle) throw OutOfSync{e.line};
  if (++idle_used_ == e.value) {
    idle_used_ = 0;
    ++next_;
  }
  return false;
}

int Player::read(int player) {
  const Event& e = next(true);
  if (e.kind != Event::Key || (player != 0 && e.player != player)) throw OutOfSync{e.line};
  const int code = static_cast<int>(e.value);
  const int whose = e.player;
  ++next_;
  if (on_key) on_key(++keys_, code, whose);
  // Only where the player had to stop and press a key (a menu, a prompt):
  // a key the game found waiting (the fight) was read on the spot, and the
  // 0 of an arrow is followed at once by its code.
  const bool waited = !key_announced_ && code != 0;
  key_announced_ = code == 0 && key_announced_;
  if (viewer && waited && key_beat > Duration::zero()) viewer->sleep(key_beat);
  return code;
}

std::uint32_t Player::seed() {
  const Event& e = next(false);
  if (e.kind != Event::Seed) throw OutOfSync{e.line};
  ++next_;
  return e.value;
}

// Asked once, before any other request: it neither waits nor counts.
bool Player::versus() {
  // A recording that grows says which game it is once it has begun.
  while (done() && more && more()) {
  }
  if (done() || events_[next_].kind != Event::Versus) return false;
  ++next_;
  return true;
}

// ------------------------------------------------------------- cutting

std::string line_of(const Event& e) {
  static constexpr const char* words[] = {"seed ", "idle ", "key ", "versus"};
  if (e.kind == Event::Versus) return std::string(versus_word) + '\n';
  std::string line = e.kind == Event::Key && e.player == 2 ? "key2 " : words[e.kind];
  line.append(std::to_string(e.value)).push_back('\n');
  return line;
}

std::string text_of(const std::vector<Event>& events) {
  std::string text;
  // Lines are seldom longer: grown once, not doubled to twice a megabyte.
  text.reserve(header.size() + 1 + 9 * events.size());
  text.append(is_versus(events) ? versus_header : header).push_back('\n');
  for (const Event& e : events) text += line_of(e);
  return text;
}

std::vector<std::size_t> key_starts(const std::vector<Event>& events) {
  std::vector<std::size_t> starts;
  bool after_lead = false;  // the previous key event was the 0 of an extended key
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind != Event::Key) continue;
    if (!after_lead) starts.push_back(i);
    after_lead = !after_lead && events[i].value == 0;
  }
  return starts;
}

std::vector<Event> cut_at_key(const std::vector<Event>& events, std::size_t key) {
  const std::vector<std::size_t> starts = key_starts(events);
  const std::size_t end = key < starts.size() ? starts[key] : events.size();
  return {events.begin(), events.begin() + static_cast<std::ptrdiff_t>(end)};
}

// ------------------------------------------------------------------ trace

std::string trace_screen(const Display& display) {
  if (display.showing_bitmap) return "[lcd]\n";
  // Spelt into a buffer that holds the widest screen: a trace spells every
  // cell of every screen, and nearly every glyph is one byte.
  char buffer[rows * (columns * glyph_table::widest + 3)];
  char* out = buffer;
  for (int y = 1; y <= rows; ++y) {
    *out++ = '|';
    for (int x = 1; x <= columns; ++x) {
      const std::string_view glyph = glyph_for(display.text.at(x, y), true);
      if (glyph.size() == 1) {
        *out++ = glyph[0];
      } else {
        std::memcpy(out, glyph.data(), glyph.size());
        out += glyph.size();
      }
    }
    *out++ = '|';
    *out++ = '\n';
  }
  return std::string(buffer, out);
}

Outcome play_headless(std::vector<Event> events, const std::function<void()>& game,
                      const std::function<std::string()>& final_state, std::ostream& out,
                      long long step_limit) {
  Headless screenless;
  screenless.record_frames = false;
  const bool versus = is_versus(events);
  Player player(std::move(events));
  player.step_limit = step_limit;
  player.on_key = [&out, versus](long long number, int code, int whose) {
    out << "key " << number << " code " << code;
    if (versus) out << " player " << whose;
    out << '\n' << trace_screen(display());
  };
  Settings pacing_off;
  pacing_off.speed_percent = 0;
  install(screenless, pacing_off, &player);

  Outcome outcome{Outcome::Complete};
  try {
    game();
    // The game ended on its own: every event must have been used.
    if (!player.done()) outcome = {Outcome::OutOfSync, player.next_line()};
  } catch (const Finished&) {
  } catch (const OutOfSync& e) {
    outcome = {Outcome::OutOfSync, e.line};
  } catch (const StepLimit&) {
    outcome = {Outcome::StepLimit};
  }
  if (outcome.kind == Outcome::Complete) out << "end\n" << trace_screen(display()) << final_state();
  out.flush();
  // The front end and the player die with this call: leave the console on one
  // that outlives it.
  static Headless parked;
  install(parked);
  return outcome;
}

}  // namespace console::replay
