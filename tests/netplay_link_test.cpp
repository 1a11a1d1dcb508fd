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
  // And a sum a million ticks ahead for each place of the ring of sums: none
  // takes one (a tick may begin meanwhile, and its sum take its own).
  const std::size_t held = m.host.link.held();
  for (Frame i = 0; i < 16; ++i) m.line.inject(0, encode(netplay::Checksum{far / 32 * 32 + i * 32, 5}));
  m.run_for(1ms);
  EXPECT_LE(m.host.link.held(), held + 1);
  m.run_for(6s);
  expect_same_match(m.host, m.guest);
  EXPECT_EQ(m.host.link.terms().seed, terms.seed);
  EXPECT_EQ(m.host.link.terms().input_delay, terms.input_delay);
}

// A host's link, and a stranger at the other end of the line who writes its
// packets by hand: the presses of every tick are "no key", and the host's
// game is only the ticks it begins and a sum for each compared tick.
struct Stranger {
  Stranger() : host(line.host(), config(Role::host, 2), {}) {
    line.connect();
    send(netplay::Hello{netplay::protocol_version, 2, "1.0.0"}, console::net::Delivery::reliable);
    step();
    step();
  }
  template <class M>
  void send(const M& m, console::net::Delivery d = console::net::Delivery::unreliable) {
    line.guest().send(netplay::encode(m), d);
  }
  void step() {
    now += 1ms;
    line.set_now(now);
    host.service(now);
  }
  // Presses for the other side's slots up to `to`, as far as the host takes them.
  void presses(Frame to, Press last = {}) {
    while (sent < to) {
      const Frame n = std::min<Frame>(netplay::max_carried, to - sent);
      std::vector<Press> carried(n);
      if (sent + n == to) carried.back() = last;
      send(netplay::Inputs{0, host.begun(), 0, sent, carried});
      sent += n;
      step();
    }
  }
  // The host plays up to tick t (it stands in t), its sum of each compared
  // tick `sum_at`; the other side sends the same, but for tick `withheld`.
  void play_to(Frame t) {
    for (Frame k = host.begun(); k <= t; ++k) {
      presses(k + 20);
      now += testing_support::tick - 1ms;
      host.begin(k, std::nullopt);
      if (k % netplay::checksum_every == 0) {
        host.checksum(k, sum_at(k));
        if (k != withheld) send(netplay::Checksum{k, sum_at(k)}, console::net::Delivery::reliable);
      }
      step();
    }
  }
  static std::uint32_t sum_at(Frame t) { return t * 7 + 1; }

  FakeLine line;
  Link host;
  console::Duration now{0};
  Frame sent = 2;  // the first input_delay slots have no press
  Frame withheld = 544;
};

// A press is taken up to half the ring ahead of the tick a side stands in,
// and no farther: beyond, its slot would be one still to be played.
TEST(NetplayLink, APressIsTakenUpTo128TicksAheadAndNotOneMore) {
  const Press punch{Press::plain, 29};
  for (const Frame ahead : {Frame{128}, Frame{129}}) {
    SCOPED_TRACE(ahead);
    Stranger s;
    s.play_to(49);
    ASSERT_EQ(s.host.state(), Link::State::playing);
    ASSERT_EQ(s.host.begun(), 50u);
    const Frame at = 49 + ahead;
    s.presses(at + 1, punch);
    EXPECT_EQ(s.host.confirmed(at), ahead == 128);
    EXPECT_TRUE(s.host.confirmed(49 + 128));
    EXPECT_FALSE(s.host.confirmed(49 + 129));
    if (ahead == 128) {
      EXPECT_EQ(s.host.remote(at), punch);
    }
  }
}

// The host stands in tick 545, its sum of tick 544 waiting for the other
// side's. Sums for ticks long behind or far ahead, one for each place of the
// ring the sums are kept in, take no place: the host still holds its one sum,
// and finds the other side's that differs.
TEST(NetplayLink, SumsForTicksLongBehindOrFarAheadAreDroppedAndTheWaitingOneStillCompared) {
  const struct {
    const char* what;
    Frame first;  // of 16 compared ticks in a row
  } cases[] = {{"behind", 0}, {"far ahead", 1056}, {"a million ahead", 1'000'000 / 32 * 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Stranger s;
    s.play_to(545);
    ASSERT_EQ(s.host.state(), Link::State::playing);
    EXPECT_EQ(s.host.held(), 1u);
    for (Frame i = 0; i < 16; ++i) {
      const Frame t = c.first + i * netplay::checksum_every;
      if (t + 256 < 546 || t > 546 + 128) s.send(netplay::Checksum{t, 5}, console::net::Delivery::reliable);
    }
    s.step();
    EXPECT_EQ(s.host.held(), 1u);
    s.send(netplay::Checksum{544, Stranger::sum_at(544) + 1}, console::net::Delivery::reliable);
    s.step();
    ASSERT_EQ(s.host.state(), Link::State::ended);
    EXPECT_EQ(s.host.ending().kind, Ending::desync);
    EXPECT_EQ(s.host.ending().frame, 544u);
  }
}

// The other side's sum of a tick this side has not reached, within reach, is
// kept until this side's comes.
TEST(NetplayLink, ASumFromASideAheadIsKeptUntilThisSideReachesItsTick) {
  Stranger s;
  s.withheld = 640;
  s.play_to(545);
  s.send(netplay::Checksum{640, Stranger::sum_at(640) + 1}, console::net::Delivery::reliable);
  s.play_to(639);
  EXPECT_EQ(s.host.state(), Link::State::playing);
  s.play_to(640);
  ASSERT_EQ(s.host.state(), Link::State::ended);
  EXPECT_EQ(s.host.ending().kind, Ending::desync);
  EXPECT_EQ(s.host.ending().frame, 640u);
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
