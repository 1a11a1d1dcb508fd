// Two sides of a network match played alike, for the netplay core's tests.
#pragma once

#include <gtest/gtest.h>

#include "tests/net/fake_line.h"
#include "tests/net/side.h"

namespace testing_support {

// Two sides and their line, run together on one virtual clock in steps of
// 1 ms.
struct OnOneClock {
  explicit OnOneClock(LineShape shape, std::uint8_t delay = 2)
      : line(shape), host(line.host(), config(Role::host, delay)), guest(line.guest(), config(Role::guest, delay)) {
    line.connect();
  }
  void run_for(console::Duration d) {
    for (const console::Duration until = now + d; now < until; now += 1ms) {
      line.set_now(now);
      host.step(now);
      guest.step(now);
    }
  }

  FakeLine line;
  Side host, guest;
  console::Duration now{0};
};

inline void expect_same_match(Side& host, Side& guest) {
  ASSERT_EQ(host.link.state(), Link::State::playing);
  ASSERT_EQ(guest.link.state(), Link::State::playing);
  // The ticks both sides have every press of; the last few may still be on
  // their way.
  const Frame begun = std::min(host.link.begun(), guest.link.begun());
  Frame ticks = 0;
  while (ticks < begun && host.link.confirmed(ticks) && guest.link.confirmed(ticks)) ++ticks;
  ASSERT_GT(ticks, 200u);
  ASSERT_GE(ticks + netplay::max_prediction, begun);
  // Both played every tick with the same presses, to the same state.
  host.played.resize(ticks);
  guest.played.resize(ticks);
  for (Frame t = 0; t < ticks; ++t) {
    ASSERT_EQ(host.played[t], guest.played[t]) << "tick " << t;
    ASSERT_EQ(host.states[t + 1], guest.states[t + 1]) << "tick " << t;
  }
  // And every key pressed on either side is in there.
  EXPECT_EQ(host.presses_of(true), static_cast<int>(host.keys.size()));
  EXPECT_EQ(host.presses_of(false), static_cast<int>(guest.keys.size()));
}

}  // namespace testing_support
