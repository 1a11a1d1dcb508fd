// A network match over a slow, lossy line, with both players stepping about
// a bout: the real game on this side, the other side a link that keeps in
// step as a game does. Neither side may run ahead of the other, or it sees
// every key of the other's late and takes all the rollbacks; after the other
// side hangs a moment, the side ahead lets it catch up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "console/keymap.h"
#include "console/recording/state_store.h"
#include "shell/netplay/play.h"
#include "tests/net/fake_line.h"
#include "tests/net/seat.h"

namespace {

using netplay::Frame;
using netplay::Press;
using testing_support::FakeLine;
using testing_support::LineShape;
using testing_support::Peer;
using testing_support::Seat;
using namespace std::chrono_literals;
namespace key = console::keycode;

constexpr std::chrono::milliseconds tick = 30ms;

struct Done {};

struct Split {
  long here = 0, there = 0;        // rollbacks of each side, from `counted_from` on
  long here_ticks = 0;             // ticks this side played again in them
  bool in_bout = false;
  std::vector<std::pair<console::Duration, std::string>> statuses;  // the line beside the screen, and when
  double share_here() const { return here + there ? double(here) / double(here + there) : 0; }
};

// A bout of `length` over `shape`; the other side hangs for `stall` at 8 s.
// Rollbacks are counted from `counted_from`.
Split bout(LineShape shape, console::Duration stall, console::Duration counted_from, console::Duration length) {
  FakeLine line(shape);
  Peer peer(line.guest(), tick);
  peer.in_step = true;
  // Player 2 ends the intro, takes "Fight !" and the bout's screen, then
  // steps left and right, about three keys a second.
  peer.press_for = [&](Frame slot) -> std::optional<Press> {
    if (slot == 2 || slot == 5 || slot == 8) return Press{Press::plain, key::exe};
    if (slot > 30 && slot % 11 == 0) return Press{Press::extended, static_cast<std::uint8_t>(slot % 22 ? key::left : key::right)};
    return std::nullopt;
  };
  console::Duration now{0}, next_key{1s};
  int keys = 0;
  Split split;
  long peer_before = 0;
  bool counting = false, stalled = false;
  Seat seat(
      [&](console::Duration at) {
        now = at;
        line.set_now(at);
        if (stall > console::Duration{0} && !stalled && at >= 8s) {
          stalled = true;
          peer.stalled_until = at + stall;
        }
        if (!counting && at >= counted_from) {
          counting = true;
          peer_before = peer.link.rollbacks();
        }
        peer.step(at);
        while (split.statuses.size() < seat.statuses.size()) split.statuses.emplace_back(at, seat.statuses[split.statuses.size()]);
      },
      [&]() -> std::optional<console::Key> {
        if (now >= length) {
          split.there = peer.link.rollbacks() - peer_before;
          throw Done{};
        }
        if (now < next_key) return std::nullopt;
        // Player 1 steps too, at moments of its own.
        next_key = now + std::chrono::milliseconds(290 + 37 * (keys % 5));
        return console::Key{++keys % 2 ? key::right : key::left, true};
      });
  seat.on_present = [&] {
    if (seat.shown.text.row(1).rfind("***** Manche", 0) == 0) split.in_bout = true;
  };
  line.connect();
  netplay::Config config;
  config.role = netplay::Role::host;
  config.version = "1.0.0";
  config.seed = 11;
  config.tick = tick;
  console::MemoryStore store;
  shell::Session::Options options;
  options.store = &store;
  const auto log = [&](const std::string& what) {
    unsigned from = 0, at = 0;
    if (!counting || std::sscanf(what.c_str(), "rollback to tick %u from tick %u", &from, &at) != 2) return;
    ++split.here;
    split.here_ticks += static_cast<long>(at) + 1 - static_cast<long>(from);
  };
  try {
    netplay::play_match(seat, line.host(), config, options, {}, log);
  } catch (const Done&) {
  }
  return split;
}

const LineShape slow_line{.delay = 150ms, .jitter = 50ms, .drop_percent = 10, .seed = 5};

TEST(NetplayFairness, OverASlowLossyLineBothSidesShareTheRollbacks) {
  const Split s = bout(slow_line, {}, 5s, 35s);
  ASSERT_TRUE(s.in_bout);
  ASSERT_GT(s.here + s.there, 40);
  EXPECT_LE(s.share_here(), 0.6) << s.here << " here, " << s.there << " there";
  EXPECT_GE(s.share_here(), 0.4) << s.here << " here, " << s.there << " there";
}

TEST(NetplayFairness, AfterTheOtherSideHangsTheSideAheadLetsItCatchUp) {
  // 3 s without a packet: this side runs on to its prediction window's end
  // and waits there. From a second after, the sides are level again.
  const Split s = bout(slow_line, 3s, 12s, 40s);
  ASSERT_TRUE(s.in_bout);
ASSERT_GT(s.here + s.there, 40);
  EXPECT_LE(s.share_here(), 0.6) << s.here << " here, " << s.there << " there";
  // Level, a key comes a one-way trip less the input delay late: 3 ticks
  // or so, where a side still ahead plays 9 again.
  EXPECT_LT(double(s.here_ticks) / double(s.here), 5.0) << s.here_ticks << " ticks in " << s.here;
}

TEST(NetplayFairness, WhileTheOtherSideHangsTheLineBesideTheScreenSaysItIsWaitedFor) {
  const Split s = bout({.delay = 40ms}, 3s, 5s, 14s);
  ASSERT_TRUE(s.in_bout);
  // Before: the round trip. From a second into the silence, counted each
  // second; once it answers again, the round trip again.
  std::vector<std::string> said;
  for (const auto& [at, text] : s.statuses)
    if (at >= 7s && at < 13s && (said.empty() || said.back() != text)) said.push_back(text);
  ASSERT_GE(said.size(), 5u);
  EXPECT_EQ(said[0].rfind("ping:8", 0), 0u) << said[0];
  EXPECT_EQ(said[1], "attente de l'autre joueur: rien depuis 1 s");
  EXPECT_EQ(said[2], "attente de l'autre joueur: rien depuis 2 s");
  EXPECT_EQ(said[3], "attente de l'autre joueur: rien depuis 3 s");  // and 40 ms
  // The round trip of the line again, not the silence's: 80 ms or so.
  EXPECT_EQ(said[4].rfind("ping:", 0), 0u) << said[4];
  for (std::size_t i = 4; i < said.size(); ++i) {
    int ms = 0;
    ASSERT_EQ(std::sscanf(said[i].c_str(), "ping:%dms", &ms), 1) << said[i];
    EXPECT_LT(ms, 120) << said[i];
  }
  for (const auto& [at, text] : s.statuses)
    if (text.rfind("attente", 0) == 0) {
      EXPECT_GE(at, 9s);
      EXPECT_LT(at, 11100ms);
    }
}

}  // namespace
