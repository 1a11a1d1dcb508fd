// Everything a run takes from outside: which game it plays, whether a key is
// waiting, the raw key codes, and the seeds of the random generator. Live
// play reads the front end and the clock; a recording or a playback stands
// in for it.
//
// Two players. In a versus match every key belongs to player 1 (`O`, on the
// left) or player 2 (`0`, on the right), as the front end reports it
// (Key::player). The game asks in a fixed order, which a recording keeps:
// - once, at the program's start, which game it plays (versus());
// - in each tick of a bout, player 1's poll (key_waiting()) and, if it found
//   a key, player 1's read (read_raw_of(1), twice for an arrow); then, in a
//   versus match only, player 2's poll (key_waiting_2()) and, if it found
//   one, player 2's read (read_raw_of(2)). Each poll asks once a tick;
// - everywhere else (menus, the level and bout screens, the prompts, the
//   panic screen) a blocking read (read_raw()) takes the next key of either
//   player, in the order they were pressed;
// - a seed each time a bout begins.
// Against the computer there is only player 1: player 2 is never polled,
// and every key is player 1's. Whatever answers player 2's polls (a second
// keypad, a second pad, the network) changes nothing else in the game.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "console/frontend.h"

namespace console {

class Input {
 public:
  virtual ~Input() = default;
  // kbhit of player 1 (the one player of a game against the computer): is a
  // raw code of theirs waiting?
  virtual bool key_waiting() = 0;
  // getch: the next raw code of either player, waiting if needed.
  virtual int read_raw() = 0;
  // randomize: the seed to use.
  virtual std::uint32_t seed() = 0;
  // Asked once at the program's start: true for a versus match, false for
  // a game against the computer.
  virtual bool versus() { return false; }
  // kbhit of player 2, in a bout of a versus match.
  virtual bool key_waiting_2() { return false; }
  // getch of one player (1 or 2) in a bout, after their poll found a key:
  // their next raw code, whatever the other player pressed before it.
  virtual int read_raw_of(int /*player*/) { return read_raw(); }
};

// Keys from the front end, extended keys split into 0 and their code; seeds
// from the calendar clock, or N, N + 1, ... when a seed was given; the game
// is a versus match when `versus` says so.
class LiveInput : public Input {
 public:
  LiveInput(Frontend& frontend, std::optional<std::uint32_t> first_seed, bool versus = false)
      : frontend_(frontend), next_seed_(first_seed), versus_(versus) {}
  bool key_waiting() override { return waiting(1); }
  int read_raw() override { return take(0); }
  std::uint32_t seed() override;
  bool versus() override { return versus_; }
  bool key_waiting_2() override { return waiting(2); }
  int read_raw_of(int player) override { return take(player); }
  // Whose was the code read last: 1 or 2.
  int last_player() const { return last_player_; }

 private:
  bool waiting(int player);
  int take(int player);  // 0: either player's

  Frontend& frontend_;
  std::optional<std::uint32_t> next_seed_;
  bool versus_;
  // Keys taken from the front end to find one player's behind the other's,
  // in the order they came; never more than a keyboard buffer of each
  // player's holds.
  std::deque<Key> taken_;
  std::optional<Key> second_;  // the extended key whose leading 0 was just read
  int last_player_ = 1;
};

}  // namespace console
