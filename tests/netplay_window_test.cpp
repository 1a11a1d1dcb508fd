// The prediction window at its bound: a side runs exactly max_prediction
// ticks beyond the other side's last known press, no more, and a press that
// comes for the first of them plays exactly that many again.
#include <gtest/gtest.h>

#include "tests/net/two_sides.h"

namespace {

using netplay::Frame;
using netplay::max_prediction;
using netplay::Press;
using testing_support::OnOneClock;
using namespace std::chrono_literals;

TEST(NetplayWindow, ASideRunsExactlyThePredictionWindowBeyondTheOthersLastPress) {
  OnOneClock m({.delay = 20ms});
  m.run_for(1s);
  m.guest.pausing = true;  // begins no tick, and answers
  m.run_for(100ms);
  const Frame at = m.guest.link.begun();
  const Frame known = at + m.guest.link.terms().input_delay;  // the guest's slots settled
  m.run_for(2s);
  ASSERT_EQ(m.guest.link.begun(), at);
  EXPECT_FALSE(m.host.link.confirmed(known));
  EXPECT_TRUE(m.host.link.confirmed(known - 1));
  EXPECT_EQ(m.host.link.begun(), known + max_prediction);
  EXPECT_TRUE(m.host.link.can_begin(known + max_prediction - 1));
  EXPECT_FALSE(m.host.link.can_begin(known + max_prediction));

  // A key of the paused guest's goes to its next slot, the first tick the
  // host guessed: the host plays the whole window again, and one tick more
  // may begin.
  const long again = m.host.link.ticks_played_again();
  m.guest.keys.push_back({m.now, Press{Press::plain, 29}});
  m.run_for(200ms);
  EXPECT_EQ(m.host.link.rollbacks(), 1);
  EXPECT_EQ(m.host.link.ticks_played_again() - again, long{max_prediction});
  EXPECT_EQ(m.host.link.begun(), known + 1 + max_prediction);
  EXPECT_EQ(m.host.played[known].second, (Press{Press::plain, 29}));
}

}  // namespace
