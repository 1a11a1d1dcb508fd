// A network match from the first screen to the last, the same natively and
// in the page: the two sides meet, then play the game through a session of
// their own, the link answering the other player's keys.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "console/netplay/transport.h"
#include "shell/netplay/link.h"
#include "shell/netplay/observer.h"
#include "shell/session.h"

namespace netplay {

struct Result {
  enum Kind {
    played,    // the game ended as a game ends, on both sides
    gave_up,   // this side's player left before the two sides met
    ended,     // the link ended first: `ending` says how
  } kind = played;
  Ending ending;
  std::string recording;  // this side's whole recording, as far as it played
  long rollbacks = 0;
  long ticks_played_again = 0;
  Frame ticks = 0;
  std::uint64_t bytes_sent = 0, bytes_received = 0;
};

// Meets the other side on `transport` (this side's `where` on the waiting
// screen), then plays the game in a session made of `options` at the pace
// both agreed, until it ends; a match that ends early shows why, until a key.
// `log`, if set, hears of each rollback; `observer`, what is settled.
Result play_match(console::Frontend& screen, console::net::Transport& transport, const Config& config,
                  shell::Session::Options options, const std::vector<std::string>& where,
                  const std::function<void(const std::string&)>& log = {}, Observer* observer = nullptr);

// The pace's tick, for a speed in percent.
Duration tick_at(int speed_percent);

}  // namespace netplay
