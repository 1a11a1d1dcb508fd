// Who reaches a host over ENet on 127.0.0.1, in real time: a guest started
// before its host, a third player while a match is on, and strangers who
// take the seat and never play.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "console/netplay/enet.h"
#include "shell/netplay/link.h"
#include "tests/net/side.h"

namespace {

using console::net::Enet;
using netplay::Ending;
using netplay::Link;
using netplay::Role;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const Clock::time_point start = Clock::now();
console::Duration since() { return std::chrono::duration_cast<console::Duration>(Clock::now() - start); }

// Calls `step` every millisecond until `done`; false if `limit` came first.
bool pump(console::Duration limit, const std::function<void()>& step, const std::function<bool()>& done) {
  for (const auto until = since() + limit; since() < until;) {
    step();
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

std::uint16_t free_port() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

netplay::Config guest_config() {
  netplay::Config c = testing_support::config(Role::guest, 2);
  c.reach_for = netplay::default_reach_for;
  return c;
}

bool playing(Link& a, Link& b) { return a.state() == Link::State::playing && b.state() == Link::State::playing; }

TEST(NetplaySeats, AGuestStartedBeforeItsHostMeetsItAsSoonAsItIsUp) {
  const std::uint16_t port = free_port();
  std::string error;
  auto guest_line = Enet::join("127.0.0.1", port, error);
  ASSERT_TRUE(guest_line) << error;
  Link guest(*guest_line, guest_config(), since());
  // 8 s with no one there: ENet alone would ask again at 7.5 s, then 15.5.
  pump(8s, [&] { guest.service(since()); }, [] { return false; });
  ASSERT_EQ(guest.state(), Link::State::waiting);
  auto host_line = Enet::host(port, error);
  if (!host_line) GTEST_SKIP() << error;
  Link host(*host_line, testing_support::config(Role::host, 2), since());
  EXPECT_TRUE(pump(1500ms, [&] { host.service(since()); guest.service(since()); }, [&] { return playing(host, guest); }))
      << "guest " << int(guest.state()) << ", host " << int(host.state());
}

TEST(NetplaySeats, AThirdPlayerIsToldAMatchIsUnderWayThereAndTheMatchGoesOn) {
  std::string error;
  auto host_line = Enet::host(0, error);
  if (!host_line) GTEST_SKIP() << error;
  auto guest_line = Enet::join("127.0.0.1", host_line->port(), error);
  ASSERT_TRUE(guest_line) << error;
  testing_support::Side host(*host_line, testing_support::config(Role::host, 2));
  testing_support::Side guest(*guest_line, testing_support::config(Role::guest, 2));
  const auto both = [&] {
    host.step(since());
    guest.step(since());
  };
  ASSERT_TRUE(pump(3s, both, [&] { return playing(host.link, guest.link); }));
  auto third_line = Enet::join("127.0.0.1", host_line->port(), error);
  ASSERT_TRUE(third_line) << error;
  Link third(*third_line, guest_config(), since());
  EXPECT_TRUE(pump(2s, [&] { both(); third.service(since()); }, [&] { return third.state() == Link::State::ended; }));
  EXPECT_EQ(third.ending().kind, Ending::busy);
  pump(1s, both, [] { return false; });
  EXPECT_TRUE(playing(host.link, guest.link));
}

// A stranger at the host's port who asks for the seat with GRONAK's request
// and then says nothing more: before ENet's answer (`answered` false), or
// after it, never saying hello.
struct Squatter {
  explicit Squatter(std::uint16_t port, bool answered) {
    host_ = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!host_) return;
    host_->checksum = enet_crc32;  // as a GRONAK's
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = port;
    enet_host_connect(host_, &to, 2, 0x474E524B);
    enet_host_flush(host_);
    if (!answered) return;
    ENetEvent e;
    for (const auto until = Clock::now() + 2s; Clock::now() < until;)
      if (enet_host_service(host_, &e, 10) > 0 && e.type == ENET_EVENT_TYPE_CONNECT) {
        connected = true;
        return;
      }
  }
  ~Squatter() {
    if (host_) enet_host_destroy(host_);
  }
  ENetHost* host_ = nullptr;
  bool connected = false;
};

struct SquatCase {
  const char* name;
  bool answered;
  friend void PrintTo(const SquatCase& c, std::ostream* os) { *os << c.name; }
};

class NetplaySquatters : public testing::TestWithParam<SquatCase> {};

TEST_P(NetplaySquatters, AStrangerWhoTakesTheSeatAndSaysNothingLosesIt) {
  std::string error;
  auto host_line = Enet::host(0, error);
  if (!host_line) GTEST_SKIP() << error;
  netplay::Config config = testing_support::config(Role::host, 2);
  config.hello_within = netplay::default_hello_within;  // as a terminal's
  Link host(*host_line, config, since());
  // The host serves its link while the stranger knocks, as it waits.
  std::optional<Squatter> squatter;
  std::thread knock([&] { squatter.emplace(host_line->port(), GetParam().answered); });
  pump(GetParam().answered ? 2s : 200ms, [&] { host.service(since()); }, [&] { return false; });
  knock.join();
  ASSERT_EQ(squatter->connected, GetParam().answered);
  // A real guest comes: it has the seat within the stranger's 2 s, and the
  // host never ended.
  auto guest_line = Enet::join("127.0.0.1", host_line->port(), error);
  ASSERT_TRUE(guest_line) << error;
  Link guest(*guest_line, guest_config(), since());
  EXPECT_TRUE(pump(4s, [&] { host.service(since()); guest.service(since()); }, [&] { return playing(host, guest); }))
      << "host " << int(host.state()) << " (" << int(host.ending().kind) << "), guest " << int(guest.state());
}

INSTANTIATE_TEST_SUITE_P(Strangers, NetplaySquatters,
                         testing::Values(SquatCase{"never_answered", false}, SquatCase{"answered_then_silent", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
