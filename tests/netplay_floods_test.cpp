// The native link under what a stranger can send it, on 127.0.0.1 in real
// time: floods of empty or junk datagrams at the host's port, and a line
// that damages packets. The match goes on as if nothing came.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "console/netplay/enet.h"
#include "shell/netplay/match.h"
#include "tests/net/relay_process.h"
#include "tests/net/side.h"
#include "tests/net/two_sides.h"

namespace {

using testing_support::Side;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Sends `per_second` datagrams of `size` bytes (junk, or none) at a port of
// 127.0.0.1 from a socket of its own, until it is destroyed.
class Flood {
 public:
  Flood(std::uint16_t port, int per_second, std::size_t size) : worker_([=, this] { run(port, per_second, size); }) {}
  ~Flood() {
    stop_ = true;
    worker_.join();
  }
  long sent() const { return sent_; }

 private:
  void run(std::uint16_t port, int per_second, std::size_t size) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return;
    const sockaddr_in to = loopback(port);
    std::mt19937 random(3);
    std::vector<unsigned char> junk(size);
    const int per_burst = per_second / 1000;
    for (auto next = Clock::now(); !stop_; next += 1ms) {
      for (int i = 0; i < per_burst; ++i) {
        for (auto& b : junk) b = static_cast<unsigned char>(random());
        if (::sendto(s, junk.data(), junk.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0) ++sent_;
      }
      std::this_thread::sleep_until(next);
    }
    ::close(s);
  }
  std::atomic<bool> stop_{false};
  std::atomic<long> sent_{0};
  std::thread worker_;
};

struct Pair {
  std::unique_ptr<console::net::Enet> host_line, guest_line;
  std::unique_ptr<Side> host, guest;
  Clock::time_point start = Clock::now();
  console::Duration since() const { return std::chrono::duration_cast<console::Duration>(Clock::now() - start); }
  // Both sides in real time for `d`, served as often as a game serves its
  // link (netplay::slice).
  void run(console::Duration d) {
    for (const auto until = since() + d; since() < until;) {
      host->step(since());
      guest->step(since());
      std::this_thread::sleep_for(netplay::slice);
    }
  }
};

// A match over ENet on 127.0.0.1, reaching the host at `port_of_host` (its
// own, or a relay's), handshake done.
bool start(Pair& p, std::uint16_t (*reach)(std::uint16_t host_port) = nullptr) {
  std::string error;
  p.host_line = console::net::Enet::host(0, error);
  if (!p.host_line) return false;
  const std::uint16_t port = reach ? reach(p.host_line->port()) : p.host_line->port();
  p.guest_line = console::net::Enet::join("127.0.0.1", port, error);
  if (!p.guest_line) return false;
  p.host = std::make_unique<Side>(*p.host_line, testing_support::config(netplay::Role::host, 2));
  p.guest = std::make_unique<Side>(*p.guest_line, testing_support::config(netplay::Role::guest, 2));
  for (const auto until = p.since() + 5s; p.since() < until;) {
    p.run(10ms);
    if (p.host->link.state() == netplay::Link::State::playing && p.guest->link.state() == netplay::Link::State::playing)
      return true;
  }
  return false;
}

struct FloodCase {
  const char* name;
  std::size_t size;
  friend void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }
};

class NetplayFloods : public testing::TestWithParam<FloodCase> {};

TEST_P(NetplayFloods, TwentyThousandDatagramsASecondDelayNothing) {
  Pair p;
  if (!start(p)) GTEST_SKIP() << "no UDP on 127.0.0.1";
  testing_support::script_keys(*p.host, *p.guest, p.since() + 6s);
  p.run(1s);
  const netplay::Frame before = p.host->link.begun();
  const auto from = p.since();
  std::chrono::milliseconds most{0};
  {
    Flood flood(p.host_line->port(), 20000, GetParam().size);
    while (p.since() < from + 3s) {
      p.run(50ms);
      if (const auto rtt = p.host->link.round_trip(); rtt && p.since() > from + 500ms)
        most = std::max(most, std::chrono::duration_cast<std::chrono::milliseconds>(*rtt));
    }
    EXPECT_GT(flood.sent(), 40000);
  }
  ASSERT_EQ(p.host->link.state(), netplay::Link::State::playing);
  ASSERT_EQ(p.guest->link.state(), netplay::Link::State::playing);
  // The ticks went on at their pace (100 in 3 s), and the round trip stayed
  // that of 127.0.0.1, give or take a tick.
  EXPECT_GT(p.host->link.begun() - before, 85u);
  EXPECT_LT(most.count(), 40);
  p.run(4s);
  testing_support::expect_same_match(*p.host, *p.guest);
}

INSTANTIATE_TEST_SUITE_P(Datagrams, NetplayFloods, testing::Values(FloodCase{"empty", 0}, FloodCase{"junk", 48}),
                         [](const auto& info) { return std::string(info.param.name); });

// Through a relay that changes a byte in 10 % of the packets, both ways: the
// damaged ones are dropped as lost, and the match is the same on both sides,
// with no desync called and no press taken that was not pressed.
TEST(NetplayDamage, PacketsChangedOnTheWayAreDroppedAndTheMatchGoesOn) {
  std::string error;
  auto host_line = console::net::Enet::host(0, error);
  if (!host_line) GTEST_SKIP() << error;
  testing_support::Relay relay(host_line->port(), {"--delay", "20", "--jitter", "5", "--drop", "0", "--duplicate", "0",
                                                   "--corrupt", "10", "--seed", "4"});
  ASSERT_NE(relay.port(), 0);
  Pair p;
  p.host_line = std::move(host_line);
  p.guest_line = console::net::Enet::join("127.0.0.1", relay.port(), error);
  ASSERT_TRUE(p.guest_line) << error;
  p.host = std::make_unique<Side>(*p.host_line, testing_support::config(netplay::Role::host, 2));
  p.guest = std::make_unique<Side>(*p.guest_line, testing_support::config(netplay::Role::guest, 2));
  testing_support::script_keys(*p.host, *p.guest, 9s);
  p.run(12s);
  unsigned long damaged = 0;
  const std::string said = relay.stop();
  const auto at = said.find("damaged ");
  ASSERT_NE(at, std::string::npos) << said;
  damaged = std::stoul(said.substr(at + 8));
  EXPECT_GT(damaged, 10u) << said;
  EXPECT_NE(p.host->link.ending().kind, netplay::Ending::desync);
  EXPECT_NE(p.guest->link.ending().kind, netplay::Ending::desync);
  testing_support::expect_same_match(*p.host, *p.guest);
}

}  // namespace
