// The native transport on 127.0.0.1: ENet between two sides, and a match
// of the netplay core over it through the test relay's bad line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/netplay/enet.h"
#include "tests/net/relay_process.h"
#include "tests/net/two_sides.h"

namespace {

using testing_support::Relay;
using console::net::Delivery;
using console::net::Enet;
using console::net::Transport;
using testing_support::Side;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

console::Duration since(Clock::time_point start) {
  return std::chrono::duration_cast<console::Duration>(Clock::now() - start);
}

// Calls `step` every millisecond until `done` or the time is up.
template <class Step, class Done>
bool pump(std::chrono::milliseconds limit, Step step, Done done) {
  // The condition is tested after each step and before the sleep, so a step that fulfils it ends
  // the wait at once. A condition that is never true turns this into a run of fixed length, whose
  // false result the callers ignore.
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    step();
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

std::unique_ptr<Enet> host_on_any_port() {
  std::string error;
  // Port 0 lets the system pick a free one; the tests read it back with port().
  auto host = Enet::host(0, error);
  EXPECT_TRUE(host) << error;
  return host;
}

std::unique_ptr<Enet> join(std::uint16_t port) {
  std::string error;
  auto guest = Enet::join("127.0.0.1", port, error);
  // EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value; the
  // caller asserts on the pointer before using it.
  EXPECT_TRUE(guest) << error;
  return guest;
}

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(NetplayEnet, CarriesBothKindsOfPacketAndTakesNoThirdPlayer) {
  auto host = host_on_any_port();
  ASSERT_TRUE(host);
  auto guest = join(host->port());
  ASSERT_TRUE(guest);
  ASSERT_TRUE(pump(3000ms, [&] { host->state(); guest->state(); },
                   [&] { return host->state() == Transport::State::open && guest->state() == Transport::State::open; }));

  auto third = join(host->port());
  host->send(bytes("reliable"), Delivery::reliable);
  guest->send(bytes("unreliable"), Delivery::unreliable);
  // One byte over the limit. It would show up as a second entry in at_host, which is expected to
  // hold one packet.
  guest->send(std::vector<std::uint8_t>(console::net::max_packet + 1, 'x'), Delivery::reliable);  // not sent
  std::vector<std::string> at_guest, at_host;
  std::vector<std::uint8_t> p;
  // Runs the full second even after both packets are in, to give a repeated packet or the third
  // player time to show up.
  pump(1000ms, [&] {
    third->state();
    while (guest->receive(p)) at_guest.emplace_back(p.begin(), p.end());
    while (host->receive(p)) at_host.emplace_back(p.begin(), p.end());
  }, [] { return false; });
  EXPECT_EQ(at_guest, std::vector<std::string>{"reliable"});
  EXPECT_EQ(at_host, std::vector<std::string>{"unreliable"});
  // The one seat is taken: a third never gets in, and the first stays.
  EXPECT_NE(third->state(), Transport::State::open);
  EXPECT_EQ(host->state(), Transport::State::open);
  // The payloads alone are 8 bytes out ("reliable") and 10 in ("unreliable"); the strict
  // comparisons require the counts to include more than those.
  EXPECT_GT(host->bytes_sent(), 8u);
  EXPECT_GT(host->bytes_received(), 10u);

  // A guest that leaves leaves its host waiting for the next.
  guest.reset();
  EXPECT_TRUE(pump(2000ms, [&] { host->state(); }, [&] { return host->state() == Transport::State::connecting; }));
}

TEST(NetplayEnet, AHostRefusesAnotherVersionAndTakesTheNextPlayer) {
  auto host_line = host_on_any_port();
  ASSERT_TRUE(host_line);
  const auto start = Clock::now();
  netplay::Link host(*host_line, testing_support::config(netplay::Role::host, 2, "1.0.0"), since(start));
  auto old_line = join(host_line->port());
  netplay::Link old(*old_line, testing_support::config(netplay::Role::guest, 2, "0.9.0"), since(start));
  ASSERT_TRUE(pump(3000ms, [&] { host.service(since(start)); old.service(since(start)); },
                   [&] { return old.state() == netplay::Link::State::ended; }));
  EXPECT_EQ(old.ending().kind, netplay::Ending::refused);
  EXPECT_EQ(old.ending().their_version, "1.0.0");
  EXPECT_EQ(host.refused_version(), "0.9.0");

  // The refused guest's line and link still exist here, so the host has to take a new player
  // without waiting for their destructors.
  auto new_line = join(host_line->port());
  netplay::Link next(*new_line, testing_support::config(netplay::Role::guest, 2, "1.0.0"), since(start));
  EXPECT_TRUE(pump(3000ms, [&] { host.service(since(start)); next.service(since(start)); },
                   [&] { return host.state() == netplay::Link::State::playing && next.state() == netplay::Link::State::playing; }));
}

TEST(NetplayEnet, AMatchThroughTheRelayIsTheSameOnBothSidesWithRollbacks) {
  auto host_line = host_on_any_port();
  ASSERT_TRUE(host_line);
  // An input delay of 2 ticks of 30 ms covers 60 ms, less than the 80 asked of the relay, so
  // presses tend to arrive after their tick was played on a guess.
  Relay relay(host_line->port(), {"--delay", "80", "--jitter", "30", "--drop", "5", "--duplicate", "3"});
  ASSERT_NE(relay.port(), 0);
  auto guest_line = join(relay.port());
  ASSERT_TRUE(guest_line);

  const auto start = Clock::now();
  Side host(*host_line, testing_support::config(netplay::Role::host, 2));
  Side guest(*guest_line, testing_support::config(netplay::Role::guest, 2));
  testing_support::script_keys(host, guest, 6s);
  // The keys stop at 6 s, which leaves 2 s for the last presses to be played and confirmed. Eight
  // seconds hold about 266 ticks of 30 ms, above the 200 that expect_same_match requires.
  pump(8000ms, [&] {
    host.step(since(start));
    guest.step(since(start));
  }, [] { return false; });
  testing_support::expect_same_match(host, guest);
  EXPECT_GT(host.link.rollbacks(), 0);
  EXPECT_GT(guest.link.rollbacks(), 0);
  ASSERT_TRUE(host.link.round_trip());
  EXPECT_GT(*host.link.round_trip(), 120ms);

  unsigned long carried = 0, dropped = 0, doubled = 0, reordered = 0, strangers = 0;
  const std::string said = relay.stop();
  // An empty or cut-off report converts fewer than five numbers and fails here. The counts then
  // show that the line really was bad, without which equal matches would prove little.
  ASSERT_EQ(std::sscanf(said.c_str(), "relay carried %lu, dropped %lu, doubled %lu, reordered %lu, strangers %lu",
                        &carried, &dropped, &doubled, &reordered, &strangers), 5) << said;
  EXPECT_GT(dropped, 0u) << said;
  EXPECT_GT(doubled, 0u) << said;
  EXPECT_GT(reordered, 0u) << said;
}

}  // namespace
