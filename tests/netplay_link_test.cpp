// The netplay core between two sides over a line on a virtual clock, with a
// stand-in for the game: a state that every tick folds both players' presses
// into, played again from the tick the core names after a wrong guess.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/netplay/link.h"
#include "tests/net/fake_line.h"
#include "tests/net/two_sides.h"

namespace {

using netplay::Ending;
using netplay::Frame;
using netplay::Link;
using netplay::Press;
using netplay::Role;
using testing_support::config;
using testing_support::expect_same_match;
using testing_support::FakeLine;
using testing_support::LineShape;
using testing_support::Side;
using namespace std::chrono_literals;

// Two sides and their line, run together on one clock in steps of 1 ms.
struct Match {
  explicit Match(LineShape shape, std::uint8_t host_delay = 2, std::uint8_t guest_delay = 2)
      : line(shape), host(line.host(), config(Role::host, host_delay)), guest(line.guest(), config(Role::guest, guest_delay)) {
    line.connect();
  }
  void run_for(console::Duration d) {
    for (const console::Duration until = now + d; now < until; now += 1ms) {
      line.set_now(now);
      host.step(now);
      guest.step(now);
    }
  }
  // Both players press a key now and then: the host every 7 ticks or so,
  // the guest every 5, until `until`.
  void script_keys(console::Duration until) { testing_support::script_keys(host, guest, until); }

  FakeLine line;
  Side host, guest;
  console::Duration now{0};
};

TEST(NetplayLink, TheHandshakeAgreesOnTheHostsSeedAndPaceAndTheLargerInputDelay) {
  Match m({.delay = 20ms}, 1, 3);
  m.run_for(200ms);
  for (Side* s : {&m.host, &m.guest}) {
    ASSERT_EQ(s->link.state(), Link::State::playing);
    EXPECT_EQ(s->link.terms().seed, 1234u);
    EXPECT_EQ(s->link.terms().speed, 100);
    EXPECT_EQ(s->link.terms().input_delay, 3);
  }
  // The first ticks have no press on either side.
  EXPECT_EQ(m.host.link.local(2), Press{});
  EXPECT_EQ(m.host.link.remote(2), Press{});
}

TEST(NetplayLink, AnotherVersionIsRefusedAndBothSidesNameBoth) {
  FakeLine line({.delay = 10ms});
  Link host(line.host(), config(Role::host, 2, "1.0.0"), {});
  Link guest(line.guest(), config(Role::guest, 2, "1.1.0"), {});
  line.connect();
  for (console::Duration now{0}; now < 200ms; now += 1ms) {
    line.set_now(now);
    host.service(now);
    guest.service(now);
  }
  EXPECT_EQ(guest.state(), Link::State::ended);
  EXPECT_EQ(guest.ending().kind, Ending::refused);
  EXPECT_EQ(guest.ending().their_version, "1.0.0");
  // The host names the one it refused and waits for another player.
  EXPECT_EQ(host.refused_version(), "1.1.0");
  EXPECT_EQ(host.state(), Link::State::waiting);

  line.connect();
  Link next(line.guest(), config(Role::guest, 2, "1.0.0"), 200ms);
  for (console::Duration now = 200ms; now < 400ms; now += 1ms) {
    line.set_now(now);
    host.service(now);
    next.service(now);
  }
  EXPECT_EQ(host.state(), Link::State::playing);
  EXPECT_EQ(next.state(), Link::State::playing);
}

TEST(NetplayLink, OverABadLineBothSidesPlayTheSameMatchAndRollBackToDoIt) {
  Match m({.delay = 80ms, .jitter = 30ms, .drop_percent = 5, .duplicate_percent = 3, .seed = 7});
  m.script_keys(15s);
  m.run_for(17s);
  expect_same_match(m.host, m.guest);
  EXPECT_GT(m.host.link.rollbacks(), 10);
  EXPECT_GT(m.guest.link.rollbacks(), 10);
  // A guess is never more than the prediction window behind.
  EXPECT_LE(m.host.link.ticks_played_again(), m.host.link.rollbacks() * long{netplay::max_prediction});
  // The line did lose, double and reorder packets.
  EXPECT_GT(m.line.lost(), 0);
  EXPECT_GT(m.line.doubled(), 0);
  EXPECT_GT(m.line.overtaken(), 0);
  ASSERT_TRUE(m.host.link.round_trip());
  EXPECT_GT(*m.host.link.round_trip(), 120ms);
  EXPECT_LT(*m.host.link.round_trip(), 220ms);
}

TEST(NetplayLink, NoRollbackWhenTheInputDelayIsLongerThanTheRoundTrip) {
  Match m({.delay = 10ms, .jitter = 5ms}, 2, 2);
  m.script_keys(10s);
  m.run_for(11s);
  expect_same_match(m.host, m.guest);
  EXPECT_EQ(m.host.link.rollbacks(), 0);
  EXPECT_EQ(m.guest.link.rollbacks(), 0);
}

TEST(NetplayLink, ASideThatStartedLateIsCaughtUpAndNeitherRunsAhead) {
  Match m({.delay = 40ms, .jitter = 10ms});
  m.guest.next_tick = 600ms;  // twenty ticks late
  m.run_for(20s);
  const auto lead = static_cast<long>(m.host.link.begun()) - static_cast<long>(m.guest.link.begun());
  EXPECT_LE(std::abs(lead), 2) << "host " << m.host.link.begun() << ", guest " << m.guest.link.begun();
}

TEST(NetplayLink, NoSideRunsMoreThanThePredictionWindowAheadOfTheOther) {
  Match m({.delay = 20ms});
  m.run_for(1s);
  m.guest.pausing = true;
  const Frame at = m.guest.link.begun();
  m.run_for(2s);
  EXPECT_LE(m.host.link.begun(), at + netplay::max_prediction + m.host.link.terms().input_delay + 1);
  EXPECT_EQ(m.host.link.state(), Link::State::playing);  // the guest still answers
  m.guest.pausing = false;
  m.run_for(3s);
  const auto lead = static_cast<long>(m.host.link.begun()) - static_cast<long>(m.guest.link.begun());
  EXPECT_LE(std::abs(lead), 2);
}

TEST(NetplayLink, ASilentLineIsLostAfterFiveSecondsAndNotBefore) {
  Match m({.delay = 20ms});
  m.run_for(1s);
  m.line.cut();
  m.run_for(4900ms);
  EXPECT_EQ(m.host.link.state(), Link::State::playing);
  m.run_for(200ms);
  for (Side* s : {&m.host, &m.guest}) {
    EXPECT_EQ(s->link.state(), Link::State::ended);
    EXPECT_EQ(s->link.ending().kind, Ending::lost);
  }
}

TEST(NetplayLink, AGoodbyeEndsTheOtherSide) {
  Match m({.delay = 20ms});
  m.run_for(1s);
  m.guest.link.leave();
  m.run_for(100ms);
  EXPECT_EQ(m.guest.link.ending().kind, Ending::left_here);
  EXPECT_EQ(m.host.link.state(), Link::State::ended);
  EXPECT_EQ(m.host.link.ending().kind, Ending::left_there);
}

TEST(NetplayLink, StatesThatDifferAreFoundAtTheNextComparedTickOnBothSides) {
  Match m({.delay = 30ms, .jitter = 10ms, .drop_percent = 5});
  m.script_keys(5s);
  m.guest.tamper_at = 100;
  m.run_for(6s);
  const Frame compared = (100 / netplay::checksum_every + 1) * netplay::checksum_every;
  for (Side* s : {&m.host, &m.guest}) {
    ASSERT_EQ(s->link.state(), Link::State::ended);
    EXPECT_EQ(s->link.ending().kind, Ending::desync);
  }
  // At least one side names the tick; the other may learn it from the goodbye.
  EXPECT_EQ(std::max(m.host.link.ending().frame, m.guest.link.ending().frame), compared);
}

TEST(NetplayLink, StrangePacketsChangeNothingInAMatchUnderWay) {
  Match m({.delay = 40ms, .jitter = 20ms, .drop_percent = 5});
  m.script_keys(6s);
  m.run_for(2s);
  const netplay::Terms terms = m.host.link.terms();
  const Frame far = m.host.link.begun() + 1'000'000;
  using netplay::encode;
  const std::vector<std::vector<std::uint8_t>> strangers = {
      encode(netplay::Hello{netplay::protocol_version, 0, "1.0.0"}),    // a second player, or the same again
      encode(netplay::Welcome{netplay::protocol_version, 8, 99, 50, "1.0.0"}),
      encode(netplay::Inputs{0, far, 127, far, std::vector<Press>(64, Press{Press::plain, 29})}),
      encode(netplay::Inputs{far, 0, -128, 0, std::vector<Press>(64, Press{Press::plain, 58})}),
      encode(netplay::Checksum{far / 32 * 32, 5}),
      encode(netplay::Pong{4'000'000'000u}),
      encode(netplay::Refuse{netplay::protocol_version, "0.1"}),
      {netplay::magic, 4, 1, 2, 3},
      {},
  };
  for (const auto& packet : strangers) m.line.inject(0, packet);
  m.run_for(6s);
  expect_same_match(m.host, m.guest);
  EXPECT_EQ(m.host.link.terms().seed, terms.seed);
  EXPECT_EQ(m.host.link.terms().input_delay, terms.input_delay);
  EXPECT_LE(m.host.link.held(), 32u);
}

TEST(NetplayLink, AHostAloneWaitsAndAGuestWhoseLineClosesGivesUp) {
  FakeLine line;
  Link host(line.host(), config(Role::host, 2), {});
  Link guest(line.guest(), config(Role::guest, 2), {});
  for (console::Duration now{0}; now < 60s; now += 100ms) {
    line.set_now(now);
    host.service(now);
    guest.service(now);
  }
  EXPECT_EQ(host.state(), Link::State::waiting);
  EXPECT_EQ(guest.state(), Link::State::waiting);
  line.guest().hang_up();  // as ENet's attempt to connect gives up
  guest.service(60s);
  EXPECT_EQ(guest.state(), Link::State::ended);
  EXPECT_EQ(guest.ending().kind, Ending::unreachable);
}

}  // namespace
