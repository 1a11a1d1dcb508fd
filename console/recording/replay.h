// console/recording/: recordings, i.e. a game as its keys and seeds: their
// format, parser and playback (replay), and the files a game is kept in
// (state_store). It uses the console alone; the game's half, the session
// that cuts a recording and plays it back, is shell/session.*.
//
// Playing a recorded game back: the recording's format and parser, an Input
// that answers the game from a recording instead of the keyboard and the
// clock, and the headless screen trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/frontend.h"
#include "console/input.h"

namespace console::replay {

// The first line of every recording: the format and its version. A game
// against the computer is version 1; a versus match is version 2, whose
// second line is `versus`, and in which `key2 C` is a raw code read for
// player 2 (`key C` stays player 1's). An idle run counts the polls that
// found nothing, whichever player's they were: a bout's polls alternate,
// player 1's then player 2's, tick after tick (console/input.h), so a tick
// without a key adds two to the run. A network match is a versus match here
// too: its blocking reads, which poll both players tick after tick on both
// sides until a tick has a press, are each one `key` or `key2` line, the
// ticks they waited being in no file (shell/netplay/match.h).
inline constexpr std::string_view header = "gronak-replay 1";
inline constexpr std::string_view versus_header = "gronak-replay 2";
// The largest run of idle polls one event may hold.
inline constexpr std::uint32_t max_idle_run = UINT32_MAX;
// The largest recording taken in by any way (a file, a link, --replay, --continue): far above a
// whole 20-level game (about 40 kB), and well within what the page can hold.
inline constexpr std::size_t max_recording_bytes = 1 << 20;

// One thing the run took from outside. A versus match's recording begins
// with its Versus event (the `versus` line), which the game takes as the
// answer to which game it plays; it is never anywhere else.
struct Event {
  enum Kind { Seed, Idle, Key, Versus } kind;
  std::uint32_t value;  // the seed, the number of idle polls, or the raw code
  // Its line in the file, for the messages (a recording of 1 MiB has at
  // most a million), and whose a key is: 1, or 2 (`key2`). In one word, so
  // that the events of the largest recording still fit the page's fixed heap.
  int line : 24;
  int player : 8 = 1;
};
static_assert(sizeof(Event) == 12, "an event is three words");

// True when `events` are a versus match's.
inline bool is_versus(const std::vector<Event>& events) {
  return !events.empty() && events.front().kind == Event::Versus;
}

// Reads a recording. On a bad one returns nothing and sets `error` to one
// line naming `name` and the offending line, or the limit for one larger
// than max_recording_bytes. A UTF-8 byte-order mark before the first line,
// which some editors write, is skipped.
std::optional<std::vector<Event>> parse(std::string_view text, const std::string& name,
                                        std::string& error);
// The words wherever a recording is refused for its size, naming it.
std::string too_large(const std::string& name);
// Reads the file at `path`, no more than the limit (an endless stream too).
std::optional<std::string> read_recording(const std::string& path, std::string& error);
// The same from `fd`, open already, which it closes; `path` names it in the
// messages.
std::optional<std::string> read_recording(int fd, const std::string& path, std::string& error);
// Reads the file at `path` and parses it. Reads no more than the limit and
// one byte: an endless stream (/dev/zero, a pipe) is refused as too large.
std::optional<std::vector<Event>> load(const std::string& path, std::string& error);

// Thrown by the Player; none derives from std::exception, so no handler in
// the game can take them for its own.
struct OutOfSync {
  int line;  // the event that did not fit
};
struct Finished {};    // the game asked for more after the last event
struct Stopped {};     // the viewer pressed q
struct StepLimit {};   // more requests than the caller allowed

// The front end of a playback watched in the terminal: shows everything
// through `inner`, and takes the viewer's own keys, since the game's keys come
// from the recording: q stops the playback (Stopped) at the next poll, read
// or pause, any other key is dropped.
class Viewer : public Frontend {
 public:
  explicit Viewer(Frontend& inner) : inner_(inner) {}
  // Throws Stopped if the viewer has pressed q; a viewer with more controls
  // takes its other keys here.
  virtual void check();

  void present(const Display& display) override { inner_.present(display); }
  Key read_key() override { return inner_.read_key(); }
  bool key_waiting() override { return inner_.key_waiting(); }
  void sleep(Duration d) override;
  Duration now() override { return inner_.now(); }
  std::int64_t calendar_seconds() override { return inner_.calendar_seconds(); }
  void notice(const std::string& text) override { inner_.notice(text); }
  void progress(long key, long keys) override { inner_.progress(key, keys); }
  void playback_state(const PlaybackState& state) override { inner_.playback_state(state); }
  bool keys_arrive_in_pauses() const override { return inner_.keys_arrive_in_pauses(); }

 protected:
  Frontend& inner_;
};

class Player : public Input {
 public:
  explicit Player(std::vector<Event> events) : events_(std::move(events)) {}

  bool key_waiting() override { return poll(1); }
  int read_raw() override { return read(0); }
  std::uint32_t seed() override;
  // Takes the Versus event that begins a versus match's recording; false,
  // taking nothing, for any other.
  bool versus() override;
  bool key_waiting_2() override { return poll(2); }
  int read_raw_of(int player) override { return read(player); }

  // Called each time a key event is consumed: its number from 1, its code,
  // and whose it is (1, or 2 in a versus match).
  std::function<void(long long number, int code, int player)> on_key;
  // When set, the viewer is checked for q at every request, and each key
  // read from the recording waits `key_beat` first, so that the menus can be
  // followed by eye.
  Viewer* viewer = nullptr;
  Duration key_beat{0};
  // Requests (polls, reads, seeds) allowed before StepLimit; negative: no end.
  long long step_limit = -1;
  // A recording that grows as it is played (a spectator's): asked when every
  // event is consumed, it waits for more and gives them to grow(), or says
  // there are none to come (false): the playback is then Finished.
  std::function<bool()> more;
  // The recording is now `events`: those already there, the last of which,
  // an idle run, may have grown, and then more.
  void grow(const std::vector<Event>& events);

  // True when every event has been consumed.
  bool done() const { return next_ == events_.size(); }
  // The line of the next event, or 0 when none is left.
  int next_line() const { return done() ? 0 : events_[next_].line; }
  // The index of the next event, and the polls already taken from it when
  // it is an idle run.
  std::size_t position() const { return next_; }
  std::uint32_t idle_used() const { return idle_used_; }

 private:
  const Event& next(bool blocking);
  void check_viewer();
  bool poll(int player);
  int read(int player);  // 0: either player's

  std::vector<Event> events_;
  std::size_t next_ = 0;
  std::uint32_t idle_used_ = 0;  // polls already taken from the current idle run
  long long keys_ = 0;
  long long steps_ = 0;
  bool key_announced_ = false;  // the last poll found a key waiting
};

// A recording's text, as --record writes it, for `events`: its first line
// (version 2 for a versus match's), then one line per event.
std::string text_of(const std::vector<Event>& events);
// The line of one event, newline included.
std::string line_of(const Event& event);
// Where each key press begins in `events`: the index of its key event, or of
// the 0 that leads an extended key (whose code follows as a second event).
std::vector<std::size_t> key_starts(const std::vector<Event>& events);
// The events before key press number `key` (from 0): the game as it stood
// just before it read that key. Past the last key press, all of them.
std::vector<Event> cut_at_key(const std::vector<Event>& events, std::size_t key);

// The display as the trace shows it: its 8 text rows, each between two '|',
// or the single line "[lcd]" while a bitmap is the visible picture.
std::string trace_screen(const Display& display);

// How a headless playback ended, and the exit status that goes with it.
struct Outcome {
  enum Kind { Complete, OutOfSync, StepLimit } kind;
  int line = 0;  // for OutOfSync
  int status() const { return kind == Complete ? 0 : 3; }
};

// Plays `events` back through `game` on a front end that shows nothing and
// waits for nothing, writing the trace to `out` as it goes (for each key
// read, "key N code C", with " player P" after it in a versus match); a playback that
// reaches the end of its events closes the trace with the last screen and
// then the text of `final_state`, the program's account of its own state.
// The game state must be at its program start.
Outcome play_headless(std::vector<Event> events, const std::function<void()>& game,
                      const std::function<std::string()>& final_state, std::ostream& out,
                      long long step_limit = -1);

}  // namespace console::replay
