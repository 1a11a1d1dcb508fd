// The network match's figures (make bench; in the page, make bench-web):
// - what one rollback costs at the end of a 3-bout match: the real game on
//   this side, against a side that is only its link, on a line of 80 ± 30 ms
//   whose packets now and then come nine ticks late; each rollback is timed
//   from the news to the screen shown again (wall clock), by how many ticks
//   it played again;
// - natively, the bytes a side sends and receives a second in a bout, over
//   ENet on 127.0.0.1, both players pressing a key every 5 to 7 ticks;
// - natively, the same sides while 20,000 empty datagrams a second come to
//   the host's port from a socket of the bench's, and without them: the
//   round trip, the time from one of the host's ticks to the next (its
//   frame time, 30 ms when nothing holds it back), and one service of its
//   link.
//
//   gronak_netplay_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "console/keymap.h"
#include "console/recording/state_store.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "shell/netplay/play.h"
#include "tests/net/fake_line.h"
#include "tests/net/seat.h"
#ifndef __EMSCRIPTEN__
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "console/netplay/enet.h"
#include "shell/netplay/match.h"
#include "tests/net/side.h"
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using netplay::Frame;
using netplay::Press;
namespace key = console::keycode;

struct Timed {
  int bout;
  long ticks;
  double ms;
};

struct Done {};  // the match is won: the figures are in

// In a bout, and not at its end's prompt.
bool in_bout(const console::Display& d) {
  return d.text.row(1).rfind("***** Manche", 0) == 0 && d.text.row(5) != " Appuyez sur [EXE] ! ";
}
int bout_now() { return fight::manches[fight::moi] + fight::manches[fight::adv] + 1; }

// A 3-bout match: player 2 (the other side) wins the first and the third by
// punching, player 1 (this side) the second by head-butting; each walks up to
// the other.
std::vector<Timed> rollbacks_in_a_match() {
  testing_support::FakeLine line({.delay = 80ms, .jitter = 30ms, .drop_percent = 5, .seed = 9});
  testing_support::Peer peer(line.guest(), 30ms);
  peer.late = true;
  console::Display shown;
  peer.press_for = [&](Frame slot) -> std::optional<Press> {
    if (!in_bout(shown) || slot % 4 != 0) return std::nullopt;
    if (fight::ennemi.posx - fight::mon_perso.posx > 2) return Press{Press::extended, key::left};
    if (bout_now() == 2) return std::nullopt;  // it comes within reach, and takes it
    return Press{Press::plain, key::optn};
  };
  console::Duration now{0}, next_key{0}, late_until{0};
  std::vector<Timed> timed;
  std::optional<Clock::time_point> news;
  long replayed = 0;
  testing_support::Seat seat(
      [&](console::Duration at) {
        now = at;
        line.set_now(at);
        // In the last bout, a second now and then when packets come late.
        const bool late = in_bout(shown) && bout_now() == 3 && at.count() / 1000 % 1500 < 150;
        if (late != (late_until > at)) {
          line.reshape({.delay = late ? 300ms : 80ms, .jitter = late ? 0ms : 30ms, .drop_percent = late ? 0 : 5});
          late_until = late ? at + 150ms : console::Duration{0};
        }
        peer.step(at);
      },
      [&]() -> std::optional<console::Key> {
        if (fight::manches[fight::moi] == 2 || fight::manches[fight::adv] == 2) throw Done{};
        if (now < next_key) return std::nullopt;
        next_key = now + (in_bout(shown) ? 60ms : 300ms);
        if (!in_bout(shown)) return console::Key{key::exe};
        if (bout_now() != 2) return std::nullopt;
        if (fight::ennemi.posx - fight::mon_perso.posx > 2) return console::Key{key::right, true};
        return console::Key{key::ctrl};
      });
  seat.on_present = [&] {
    shown = seat.shown;
    if (!news) return;
    timed.push_back({bout_now(), replayed, std::chrono::duration<double, std::milli>(Clock::now() - *news).count()});
    news.reset();
  };
  line.connect();
  netplay::Config config;
  config.role = netplay::Role::host;
  config.version = "1.0.0";
  config.seed = 5;
  console::MemoryStore store;
  shell::Session::Options options;
  options.store = &store;
  const auto log = [&](const std::string& what) {
    unsigned from = 0, at = 0;
    if (std::sscanf(what.c_str(), "rollback to tick %u from tick %u", &from, &at) != 2) return;
    replayed = static_cast<long>(at) + 1 - static_cast<long>(from);
    news = Clock::now();
  };
  try {
    netplay::play_match(seat, line.host(), config, options, {}, log);
  } catch (const Done&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s; the screen:\n%s\nmanches %d %d\n", e.what(), seat.shown.text.dump().c_str(), fight::manches[0], fight::manches[1]);
    throw;
  }
  return timed;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void rollback_figures() {
  const std::vector<Timed> timed = rollbacks_in_a_match();
  std::vector<double> all, last_long;
  double most = 0;
  for (const Timed& t : timed) {
    all.push_back(t.ms);
    if (t.bout == 3 && t.ticks >= 8) {
      last_long.push_back(t.ms);
      most = std::max(most, t.ms);
    }
  }
  std::printf("rollbacks in the match: %zu, median %.3f ms\n", all.size(), median(all));
  std::printf("rollback of 8 ticks or more in the third bout: %zu of them, median %.3f ms, most %.3f ms\n",
              last_long.size(), median(last_long), most);
}

#ifndef __EMSCRIPTEN__
// Both sides over ENet on 127.0.0.1, in real time, keys on both.
void bytes_figures(std::chrono::seconds length) {
  std::string error;
  auto host_line = console::net::Enet::host(0, error);
  auto guest_line = host_line ? console::net::Enet::join("127.0.0.1", host_line->port(), error) : nullptr;
  if (!guest_line) {
    std::printf("bytes a second: no ENet on 127.0.0.1 (%s)\n", error.c_str());
    return;
  }
  const auto start = Clock::now();
  const auto since = [&] { return std::chrono::duration_cast<console::Duration>(Clock::now() - start); };
  testing_support::Side host(*host_line, testing_support::config(netplay::Role::host, 2));
  testing_support::Side guest(*guest_line, testing_support::config(netplay::Role::guest, 2));
  testing_support::script_keys(host, guest, length + 1s);
  // The handshake first, then the bout's seconds counted.
  while (host.link.state() != netplay::Link::State::playing || guest.link.state() != netplay::Link::State::playing) {
    host.step(since());
    guest.step(since());
    std::this_thread::sleep_for(1ms);
  }
  const std::uint64_t sent0 = host_line->bytes_sent(), received0 = host_line->bytes_received();
  const std::uint64_t guest_sent0 = guest_line->bytes_sent();
  const auto from = Clock::now();
  while (Clock::now() - from < length) {
    host.step(since());
    guest.step(since());
    std::this_thread::sleep_for(1ms);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
  std::printf("bytes a second in a bout, ENet's UDP payload: host sends %.0f, receives %.0f; guest sends %.0f (ticks %u)\n",
              (host_line->bytes_sent() - sent0) / seconds, (host_line->bytes_received() - received0) / seconds,
              (guest_line->bytes_sent() - guest_sent0) / seconds, host.link.begun());
}

// `per_second` empty datagrams at a port of 127.0.0.1, a millisecond's worth
// at a time, while `running`.
void flood(std::uint16_t port, int per_second, const std::atomic<bool>& running, std::atomic<long>& sent) {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (auto next = Clock::now(); running; next += 1ms) {
    for (int i = 0; i < per_second / 1000; ++i)
      if (::sendto(s, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) ++sent;
    std::this_thread::sleep_until(next);
  }
  ::close(s);
}

void flood_figures(int per_second, std::chrono::seconds length) {
  std::string error;
  auto host_line = console::net::Enet::host(0, error);
  auto guest_line = host_line ? console::net::Enet::join("127.0.0.1", host_line->port(), error) : nullptr;
  if (!guest_line) {
    std::printf("under a flood: no ENet on 127.0.0.1 (%s)\n", error.c_str());
    return;
  }
  const auto start = Clock::now();
  const auto since = [&] { return std::chrono::duration_cast<console::Duration>(Clock::now() - start); };
  testing_support::Side host(*host_line, testing_support::config(netplay::Role::host, 2));
  testing_support::Side guest(*guest_line, testing_support::config(netplay::Role::guest, 2));
  testing_support::script_keys(host, guest, length + 2s);
  while (host.link.state() != netplay::Link::State::playing || guest.link.state() != netplay::Link::State::playing) {
    host.step(since());
    guest.step(since());
    std::this_thread::sleep_for(netplay::slice);
  }
  std::atomic<bool> running{per_second > 0};
  std::atomic<long> sent{0};
  std::thread flooder;
  if (per_second > 0) flooder = std::thread([&] { flood(host_line->port(), per_second, running, sent); });
  std::vector<double> frames, services, trips;
  const auto from = Clock::now();
  auto last_tick = from;
  netplay::Frame ticks = host.link.begun();
  while (Clock::now() - from < length) {
    const auto before = Clock::now();
    host.step(since());
    services.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
    if (host.link.begun() != ticks) {
      const auto now = Clock::now();
      if (now - from > 1s) frames.push_back(std::chrono::duration<double, std::milli>(now - last_tick).count());
      ticks = host.link.begun();
      last_tick = now;
    }
    guest.step(since());
    if (const auto rtt = host.link.round_trip(); rtt && Clock::now() - from > 1s)
      trips.push_back(std::chrono::duration<double, std::milli>(*rtt).count());
    std::this_thread::sleep_for(netplay::slice);
  }
  running = false;
  if (flooder.joinable()) flooder.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
  const auto most = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
  std::printf("%s: %.0f datagrams a second came; ping median %.1f ms, most %.1f ms; frame time median %.1f ms, most %.1f ms"
              " (%zu ticks); one service median %.0f us, most %.0f us; %s\n",
              per_second ? "under a flood of empty datagrams" : "without it", sent / seconds, median(trips), most(trips),
              median(frames), most(frames), frames.size(), median(services), most(services),
              host.link.state() == netplay::Link::State::playing ? "the match goes on" : "the match ENDED");
}
#endif

}  // namespace

int main() {
  rollback_figures();
#ifndef __EMSCRIPTEN__
  bytes_figures(10s);
  flood_figures(0, 5s);
  flood_figures(20000, 5s);
#endif
  return 0;
}
