/*
 * Feeds the game a queued script instead of a person's keys: the builder methods append steps at
 * the back, read_key and key_waiting consume them from the front. The clock moves only in sleep,
 * which returns at once. present just replaces the current screen; read_key and sleep record it,
 * so a screen replaced before either leaves no frame.
 */
#include "console/headless/headless.h"

#include "console/keymap.h"

namespace console {

Headless& Headless::key(int code, int player) {
  script_.push_back({Step::Press, {code, false, Command::none, player}, 0});
  return *this;
}

Headless& Headless::keys(std::initializer_list<int> codes, int player) {
  for (int c : codes) key(c, player);
  return *this;
}

Headless& Headless::extended(int code, int player) {
  script_.push_back({Step::Press, {code, true, Command::none, player}, 0});
  return *this;
}

Headless& Headless::command(Command c, int code) {
  script_.push_back({Step::Press, {code, false, c}, 0});
  return *this;
}

Headless& Headless::typed(int ch) {
  script_.push_back({Step::Typed, {ch, false}, 0});
  return *this;
}

Headless& Headless::idle(int polls) {
  // A step of 0 polls must not get in: key_waiting decrements before it tests for zero, so it
  // would step past the end.
  if (polls > 0) script_.push_back({Step::Idle, {}, polls});
  return *this;
}

std::size_t Headless::keys_left() const {
  std::size_t n = 0;
  for (const Step& s : script_) n += s.kind != Step::Idle;
  return n;
}

void Headless::present(const Display& display) { shown_ = display; }

Key Headless::read_key() {
  if (record_frames) frames_.push_back({Frame::KeyWait, Duration{0}, shown_});
  // A blocking read does not poll: idle steps before the next key just pass.
  while (!script_.empty() && script_.front().kind == Step::Idle) script_.pop_front();
  if (script_.empty()) throw ScriptEnded("the game waits for a key the script does not have");
  const Step s = script_.front();
  script_.pop_front();
  // Translated only now, so the latest player_count decides; 0, never said, reads as one player.
  return s.kind == Step::Typed ? key_for_char(s.key.code, player_count == 2 ? 2 : 1) : s.key;
}

bool Headless::key_waiting() {
  if (script_.empty()) {
    if (++polls_after_end_ > polls_after_end_limit)
      throw ScriptEnded("the game keeps polling after the script ran out");
    return false;
  }
  Step& s = script_.front();
  if (s.kind != Step::Idle) return true;
  // After idle(2) two polls answer false, and the second drops the step.
  if (--s.polls == 0) script_.pop_front();
  return false;
}

void Headless::sleep(Duration d) {
  if (record_frames) frames_.push_back({Frame::Pause, d, shown_});
  clock_ += d;
}

std::int64_t Headless::calendar_seconds() {
  // A fixed day, plus the virtual time that has passed.
  return 1'040'000'000 + std::chrono::duration_cast<std::chrono::seconds>(clock_).count();
}

}  // namespace console
