// console/headless/: the front end of the tests, the benchmarks and
// --headless. It uses the console alone.
//
// A front end without a terminal: keys come from a script, time is virtual,
// and every screen shown at a key wait or a pause is kept for inspection.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/frontend.h"

namespace console {

// Thrown when the game waits for a key that the script does not have, or
// polls on and on after the script has run out.
struct ScriptEnded : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Headless : public Frontend {
 public:
  struct Frame {
    enum Kind { KeyWait, Pause } kind;
    Duration length;  // of a pause; zero for a key wait
    Display display;
  };

  // Script building; each returns *this so steps chain. A key is player 1's
  // unless `player` says 2.
  Headless& key(int code, int player = 1);     // a plain key by its code
  Headless& keys(std::initializer_list<int> codes, int player = 1);
  Headless& extended(int code, int player = 1);  // an extended key: 0, then the code
  Headless& up() { return extended(72); }
  Headless& down() { return extended(80); }
  Headless& left() { return extended(75); }
  Headless& right() { return extended(77); }
  Headless& esc() { return key(1); }
  Headless& exe() { return key(28); }
  Headless& idle(int polls);         // "no key waiting" for the next polls
  Headless& command(Command c, int code = 0);  // a key of the session's (F2, F3 ...)
  // A character typed on the keyboard, read by the table of as many players
  // as the game last said play (console/keymap.h), as a terminal reads it.
  Headless& typed(int ch);

  // Keeps every presented frame (on by default); the soak turns it off.
  bool record_frames = true;
  // Keys come only when the game asks for them, so that `idle` counts the
  // game's own polls; with this set they come in its pauses too, as from a
  // keyboard (the session's polls in a pause then count as well).
  bool keys_in_pauses = false;
  // Polls answered "no key" after the script ran out before ScriptEnded.
  long long polls_after_end_limit = 1'000'000;

  const std::vector<Frame>& frames() const { return frames_; }
  void clear_frames() { frames_.clear(); }
  // The last presented display, and its text screen as 8 rows.
  const Display& shown() const { return shown_; }
  std::string shown_text() const { return shown_.text.dump(); }
  Duration virtual_time() const { return clock_; }
  bool script_done() const { return script_.empty(); }
  std::size_t keys_left() const;

  void present(const Display& display) override;
  Key read_key() override;
  bool key_waiting() override;
  void sleep(Duration d) override;
  Duration now() override { return clock_; }
  std::int64_t calendar_seconds() override;
  void notice(const std::string& text) override { notices.push_back(text); }
  void status(const std::string& text) override { statuses.push_back(text); }
  void progress(long key, long keys) override { positions.emplace_back(key, keys); }
  void players(int count) override { player_count = count; }
  void playback_state(const PlaybackState& state) override { states.push_back(state); }
  bool keys_arrive_in_pauses() const override { return keys_in_pauses; }

  // Every notice, every position of a playback and every state of it, as
  // they came.
  std::vector<std::string> notices;
  // Every line given to stand beside the screen.
  std::vector<std::string> statuses;
  std::vector<std::pair<long, long>> positions;
  // How many play, as the game last said (0: it never said).
  int player_count = 0;
  std::vector<PlaybackState> states;

 private:
  struct Step {
    enum Kind { Press, Idle, Typed } kind;
    Key key;
    int polls;
  };
  std::deque<Step> script_;
  std::vector<Frame> frames_;
  Display shown_;
  Duration clock_{0};
  long long polls_after_end_ = 0;
};

}  // namespace console
