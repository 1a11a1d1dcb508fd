// The netplay core between two sides over a line on a virtual clock, with a
// stand-in for the game: a state that every tick folds both players' presses
// into, played again from the tick the core names after a wrong guess.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/netplay/link.h"
#include "tests/net/fake_line.h"

namespace {

using netplay::Ending;
using netplay::Frame;
using netplay::Link;
using netplay::Press;
using netplay::Role;
using testing_support::FakeLine;
using testing_support::LineShape;
using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

constexpr console::Duration tick = 30ms;

std::uint32_t fold(std::uint32_t state, Press p1, Press p2) {
  for (const Press p : {p1, p2}) state = (state ^ (p.kind << 8 | p.code)) * 16777619u;
  return state;
}

netplay::Config config(Role role, std::uint8_t delay, std::string version = "1.0.0") {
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
      link.begin(t, take);
      link.checksum(t, states[t]);
      states.push_back(play(t));
      next_tick = now + tick + link.hold();
    } else {
      link.between(take);
    }
  }

  // The keys of player 1 (or 2) in the ticks played.
  int presses_of(bool first) const {
    int n = 0;
    for (const auto& [a, b] : played) n += (first ? a : b).kind != Press::none;
    return n;
  }
};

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
  void script_keys(console::Duration until) {
    const Press keys[] = {{Press::plain, 29}, {Press::plain, 58}, {Press::extended, 75}, {Press::extended, 77}};
    int i = 0;
    for (console::Duration at = 100ms; at < until; at += 211ms) host.keys.push_back({at, keys[i++ % 4]});
    for (console::Duration at = 130ms; at < until; at += 149ms) guest.keys.push_back({at, keys[i++ % 4]});
  }

  FakeLine line;
  Side host, guest;
  console::Duration now{0};
};

void expect_same_match(Match& m) {
  ASSERT_EQ(m.host.link.state(), Link::State::playing);
  ASSERT_EQ(m.guest.link.state(), Link::State::playing);
  const Frame ticks = std::min(m.host.link.begun(), m.guest.link.begun());
  ASSERT_GT(ticks, 200u);
  ASSERT_TRUE(m.host.link.confirmed(ticks - 1) && m.guest.link.confirmed(ticks - 1));
  // Both played every tick with the same presses, to the same state.
  m.host.played.resize(ticks);
  m.guest.played.resize(ticks);
  for (Frame t = 0; t < ticks; ++t) {
    ASSERT_EQ(m.host.played[t], m.guest.played[t]) << "tick " << t;
    ASSERT_EQ(m.host.states[t + 1], m.guest.states[t + 1]) << "tick " << t;
  }
  // And every key pressed on either side is in there.
  EXPECT_EQ(m.host.presses_of(true), static_cast<int>(m.host.keys.size()));
  EXPECT_EQ(m.host.presses_of(false), static_cast<int>(m.guest.keys.size()));
}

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
  expect_same_match(m);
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
  expect_same_match(m);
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
  expect_same_match(m);
  EXPECT_EQ(m.host.link.terms().seed, terms.seed);
  EXPECT_EQ(m.host.link.terms().input_delay, terms.input_delay);
  EXPECT_LE(m.host.link.held(), 32u);
}

TEST(NetplayLink, AHostAloneWaitsAndAGuestWithNoHostGivesUp) {
  FakeLine line;
  Link host(line.host(), config(Role::host, 2), {});
  Link guest(line.guest(), config(Role::guest, 2), {});
  for (console::Duration now{0}; now < netplay::reach_for + 1s; now += 10ms) {
    line.set_now(now);
    host.service(now);
    guest.service(now);
  }
  EXPECT_EQ(host.state(), Link::State::waiting);
  EXPECT_EQ(guest.state(), Link::State::ended);
  EXPECT_EQ(guest.ending().kind, Ending::unreachable);
}

}  // namespace
