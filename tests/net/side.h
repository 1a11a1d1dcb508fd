// One side of a network match for the netplay core's tests and its fuzzer,
// with a stand-in for the game: a number that every tick folds both players'
// presses into, played again from the tick the core names after a wrong
// guess. The clock is the caller's, virtual or real.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/netplay/link.h"

namespace testing_support {

using netplay::Frame;
using netplay::Link;
using netplay::Press;
using netplay::Role;
using namespace std::chrono_literals;

inline constexpr console::Duration tick = 30ms;

inline std::uint32_t fold(std::uint32_t state, Press p1, Press p2) {
  for (const Press p : {p1, p2}) state = (state ^ (p.kind << 8 | p.code)) * 16777619u;
  return state;
}

inline netplay::Config config(Role role, std::uint8_t delay, std::string version = "1.0.0") {
  netplay::Config c;
  c.role = role;
  c.version = std::move(version);
  c.input_delay = delay;
  c.seed = 1234;
  c.speed = 100;
  c.tick = tick;
  return c;
}

// One side of a match: the core, a game that is a number, and the keys its
// player presses, each at a moment of the virtual clock.
struct Side {
  Side(console::net::Transport& t, netplay::Config c) : link(t, std::move(c), console::Duration{0}) {}

  Link link;
  std::vector<std::uint32_t> states{2166136261u};  // at the start of each tick begun, and the next
  std::vector<std::pair<Press, Press>> played;     // both players' presses, as each tick was last played
  std::vector<std::pair<console::Duration, Press>> keys;
  std::size_t next_key = 0;
  console::Duration next_tick{0};
  std::optional<Frame> tamper_at;  // this side's game goes wrong at that tick
  bool pausing = false;            // this side begins no tick (a long pause)

  Press p1(Frame t) { return link.role() == Role::host ? link.local(t) : link.remote(t); }
  Press p2(Frame t) { return link.role() == Role::guest ? link.local(t) : link.remote(t); }

  std::uint32_t play(Frame t) {
    played.resize(t);
    played.emplace_back(p1(t), p2(t));
    std::uint32_t s = fold(states[t], played[t].first, played[t].second);
    if (tamper_at && *tamper_at == t) s ^= 1;
    return s;
  }

  void step(console::Duration now) {
    link.service(now);
    if (link.state() != Link::State::playing) return;
    auto take = [&]() -> std::optional<Press> {
      if (next_key < keys.size() && keys[next_key].first <= now) return keys[next_key++].second;
      return std::nullopt;
    };
    if (const auto from = link.rollback_from()) {
      link.rolled_back();
      states.resize(*from + 1);
      for (Frame t = *from; t < link.begun(); ++t) {
        if (t > *from) link.checksum(t, states[t]);
        states.push_back(play(t));
      }
    }
    const Frame t = link.begun();
    if (!pausing && now >= next_tick && link.can_begin(t)) {
      link.begin(t, link.room_for_key(t) ? take() : std::nullopt);
      link.checksum(t, states[t]);
      states.push_back(play(t));
      next_tick = now + tick + link.hold();
    } else if (link.room_between()) {
      if (const auto key = take()) link.between(*key);
    }
  }

  // The keys of player 1 (or 2) in the ticks played.
  int presses_of(bool first) const {
    int n = 0;
    for (const auto& [a, b] : played) n += (first ? a : b).kind != Press::none;
    return n;
  }
};

// Both players press a key now and then until `until`: the host every 7
// ticks or so, the guest every 5.
inline void script_keys(Side& host, Side& guest, console::Duration until) {
  const Press keys[] = {{Press::plain, 29}, {Press::plain, 58}, {Press::extended, 75}, {Press::extended, 77}};
  int i = 0;
  for (console::Duration at = 100ms; at < until; at += 211ms) host.keys.push_back({at, keys[i++ % 4]});
  for (console::Duration at = 130ms; at < until; at += 149ms) guest.keys.push_back({at, keys[i++ % 4]});
}

}  // namespace testing_support
