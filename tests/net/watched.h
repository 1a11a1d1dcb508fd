// A watched network match for the spectators' tests and the bench: the real
// game hosted on this side against a side that is only its link, published
// on a meeting point in the same process (broker.h); then spectators, each
// playing the game as the players did (so one after the other, afterwards),
// each on a clock of its own from the moment it joined.
#pragma once

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/keymap.h"
#include "console/netplay/signing.h"
#include "console/netplay/watch.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "shell/netplay/play.h"
#include "shell/netplay/watch.h"
#include "tests/net/broker.h"
#include "tests/net/fake_line.h"
#include "tests/net/recorded.h"
#include "tests/net/seat.h"

namespace testing_support::watched {

using netplay::Frame;
using netplay::Press;
using namespace std::chrono_literals;
namespace key = console::keycode;
namespace net = console::net::watch;
namespace signing = console::net::signing;

constexpr std::chrono::milliseconds tick = 30ms;
inline const std::string code = "K7QXM2P4";

using testing_support::Recorded;

// A match of three bouts. Player 2 walks up and punches through the first
// bout while player 1 stands; player 1 answers in the second with kicks;
// in the third player 2 again. Then both leave: Esc, "Quitter", the exit.
struct Script {
  std::map<Frame, Press> two;
  std::vector<std::pair<console::Duration, console::Key>> one;
};

inline Script three_bouts() {
  Script s;
  const Press exe{Press::plain, key::exe}, left{Press::extended, key::left}, punch{Press::plain, key::optn};
  auto attack = [&](Frame from, Frame to) {
    for (Frame t = from; t < to; t += 8) {
      s.two[t] = left;
      s.two[t + 4] = punch;
    }
  };
  attack(12, 1300);
  attack(2300, 3140);
  for (Frame t = 2; t <= 3210; t += 50) s.two[t] = exe;
  // The menu again once the match is won: "Quitter", and the exit screen.
  s.two[3230] = {Press::extended, key::up};
  s.two[3240] = exe;
  s.two[3250] = exe;
  for (console::Duration at = 40s; at < 90s; at += 240ms) {
    s.one.push_back({at, console::Key{key::right, true}});
    s.one.push_back({at + 120ms, console::Key{key::optn}});
  }
  std::sort(s.one.begin(), s.one.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return s;
}

struct Hosted {
  netplay::Result result;
  std::string record, last_screen, statuses;
  long rollbacks = 0;
  console::Duration ended_at{0};
};

// The match, this side hosting, over `shape`; with `broker`, published on it.
inline Hosted host(const Script& script, LineShape shape, Broker* broker, const signing::Signer* signer,
            const std::vector<std::string>& here_ids = {}) {
  FakeLine line(shape);
  Peer peer(line.guest(), tick);
  peer.press_for = [&](Frame slot) -> std::optional<Press> {
    const auto it = script.two.find(slot);
    if (it == script.two.end()) return std::nullopt;
    return it->second;
  };
  peer.late = true;
  std::size_t next_key = 0;
  console::Duration now{0};
  Seat seat(
      [&](console::Duration at) {
        now = at;
        line.set_now(at);
        peer.step(at);
      },
      [&]() -> std::optional<console::Key> {
        if (next_key < script.one.size() && script.one[next_key].first <= now) return script.one[next_key++].second;
        return std::nullopt;
      });
  line.connect();
  netplay::Config config;
  config.role = netplay::Role::host;
  config.version = "1.0.0";
  config.seed = 77;
  config.tick = tick;
  console::MemoryStore store;
  Recorded record;
  shell::Session::Options options;
  options.store = &store;
  options.record = &record;
  Hosted out;
  std::optional<Broker::Client> client;
  std::optional<netplay::watch::Stream> stream;
  std::optional<netplay::watch::Watched> watched;
  console::Frontend* screen = &seat;
  if (broker) {
    // Spectators who say they are there, every 3 s through the match.
    for (console::Duration at = 1s; at < 10min; at += 3s)
      for (const std::string& id : here_ids) broker->inject(at, net::here_topic(code), net::write_here(id));
    client.emplace(*broker, [&] { return now; });
    stream.emplace(*client, code, *signer, now);
    watched.emplace(seat, *stream);
    screen = &*watched;
  }
  out.result = netplay::play_match(*screen, line.host(), config, options, {"127.0.0.1:47662"}, {},
                                   stream ? &*stream : nullptr);
  if (stream) stream->finish(now);
  out.ended_at = now;
  out.record = record.text;
  out.last_screen = seat.shown.text.dump();
  for (const std::string& s : seat.statuses) out.statuses += s + "\n";
  out.rollbacks = out.result.rollbacks;
  return out;
}

// A spectator's screen: what the session shows, and the line beside it.
class ViewerSeat : public Seat {
 public:
  using Seat::Seat;
  void notice(const std::string& text) override { notices.push_back(text); }
  std::vector<std::string> notices;
  void playback_state(const console::PlaybackState& s) override {
    state = s;
    lines.push_back(s.text);
  }
  console::PlaybackState state;
  std::vector<std::string> lines;
};

struct Seen {
  netplay::watch::Watching result;
  std::uint64_t bytes_in = 0;             // what the meeting point sent it
  console::Duration first_shown{-1};      // its clock when it first showed a screen
  console::Duration watched_for{0};
  std::string last_screen, first_screen;
  long dropped = 0, checked = 0, taken = 0;
  std::vector<console::Duration> behind;  // sampled every 100 ms while it plays
  std::vector<std::string> lines, notices;
};

// A spectator who joins at `join` (the host's clock), pressing `keys` at
// moments of its own clock, and q once the match is over.
inline Seen spectate(Broker& broker, const signing::PublicKey& key, console::Duration join,
              std::vector<std::pair<console::Duration, console::Key>> keys = {}, std::string id = "00000000000000a1",
              console::RecordSink* record = nullptr) {
  console::Duration now{0}, sampled{0};
  std::size_t next_key = 0;
  ViewerSeat* seen_seat = nullptr;
  std::optional<netplay::watch::Spectator> spectator;
  Seen out;
  ViewerSeat seat(
      [&](console::Duration at) {
        now = at;
        if (spectator && at - sampled >= 100ms && spectator->behind() && seen_seat->state.active &&
            !seen_seat->state.at_end) {
          sampled = at;
          out.behind.push_back(*spectator->behind());
        }
      },
      [&]() -> std::optional<console::Key> {
        if (next_key < keys.size() && keys[next_key].first <= now) return keys[next_key++].second;
        if (seen_seat->state.at_end) return console::Key{'q'};
        return std::nullopt;
      });
  seen_seat = &seat;
  seat.on_present = [&] {
    if (out.first_shown < console::Duration::zero()) out.first_shown = now;
    if (out.first_screen.empty() && !seat.shown.showing_bitmap) out.first_screen = seat.shown.text.dump();
  };
  Broker::Client client(broker, [&] { return join + now; });
  spectator.emplace(seat, client, code, key, id);
  shell::Session::Options options;
  options.settings.speed_percent = 100;
  options.record = record;
  out.result = spectator->watch(options);
  out.last_screen = seat.shown.text.dump();
  out.dropped = spectator->dropped();
  out.checked = spectator->checked();
  out.taken = spectator->taken();
  out.lines = seat.lines;
  out.notices = seat.notices;
  out.bytes_in = client.bytes_in;
  out.watched_for = now;
  return out;
}

}  // namespace testing_support::watched
