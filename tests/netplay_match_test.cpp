// A network match played by the real game on this side, against another
// side that is only its link and a script of player 2's presses, over a line
// on a virtual clock: what the game records, plays back and shows.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/keymap.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "fight/personnage.h"
#include "shell/netplay/play.h"
#include "shell/shell.h"
#include "shell/trace.h"
#include "tests/net/fake_line.h"
#include "tests/net/recorded.h"
#include "tests/net/seat.h"
#include "tests/support.h"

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

// Player 2 does it all: ends the intro, takes "Fight !", starts the bout,
// walks up and punches, leaves for the menu, and quits.
std::map<Frame, Press> player_2_script() {
  std::map<Frame, Press> p;
  const Press exe{Press::plain, key::exe}, left{Press::extended, key::left}, punch{Press::plain, key::optn};
  p[2] = exe;   // the intro's last key
  p[5] = exe;   // "Fight !"
  p[8] = exe;   // the bout's screen
  for (Frame t = 12; t < 30; ++t) p[t] = left;
  for (Frame t = 40; t <= 200; t += 8) p[t] = punch;
  p[220] = {Press::plain, key::esc};
  p[225] = {Press::extended, key::up};
  p[230] = exe;  // "Quitter"
  p[235] = exe;  // the exit screen
  return p;
}

using testing_support::Recorded;

struct Played {
  netplay::Result result;
  std::string record, kept, last_screen, statuses;
  std::string screen_before_last;  // what the last screen was shown over
  long peer_rollbacks = 0;
  std::map<Frame, std::uint32_t> sums;  // this side's, at each compared tick
};

// What a test changes in a match: player 2's presses, the sums the other
// side's game sends, and what happens to this side's game behind its back,
// at each millisecond of the clock, given the ticks it has begun.
struct Twist {
  std::map<Frame, Press> script = player_2_script();
  std::map<Frame, std::uint32_t> sums;
  std::function<void(Frame)> meddle;
};

// One match, this side hosting, over a line of `shape`; `cut_at`: the line
// goes silent then.
Played play(LineShape shape, bool late, std::optional<console::Duration> cut_at = {},
            std::vector<std::pair<console::Duration, console::Key>> keys = {}, const Twist& twist = {}) {
  FakeLine line(shape);
  Peer peer(line.guest(), tick);
  testing_support::SumTap tap(line.host());
  const std::map<Frame, Press>& script = twist.script;
  peer.sums = twist.sums;
  peer.press_for = [&](Frame slot) -> std::optional<Press> {
    const auto it = script.find(slot);
    if (it == script.end()) return std::nullopt;
    return it->second;
  };
  peer.late = late;
  std::size_t next_key = 0;
  console::Duration now{0};
  Seat seat(
      [&](console::Duration at) {
        now = at;
        if (cut_at && at >= *cut_at) line.cut();
        line.set_now(at);
        peer.step(at);
        if (twist.meddle) twist.meddle(tap.begun);
      },
      [&]() -> std::optional<console::Key> {
        if (next_key < keys.size() && keys[next_key].first <= now) return keys[next_key++].second;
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
  Played out;
  std::string shown;
  seat.on_present = [&] {
    const std::string now_shown = seat.shown.text.dump();
    if (now_shown != shown) out.screen_before_last = std::exchange(shown, now_shown);
  };
  out.result = netplay::play_match(seat, tap, config, options, {"127.0.0.1:47662"});
  out.sums = tap.sums;
  out.record = record.text;
  out.kept = store.game.value_or("");
  out.last_screen = seat.shown.text.dump();
  for (const std::string& s : seat.statuses) out.statuses += s + "\n";
  out.peer_rollbacks = peer.link.rollbacks();
  return out;
}

std::vector<std::string> rows_of(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream shown(dump);
  for (std::string row; std::getline(shown, row);) rows.push_back(row);
  return rows;
}

// The last screen and state a recording plays back to, headless.
std::string played_back(const std::string& text) {
  const auto events = testing_support::parsed(text);
  std::ostringstream trace;
  const auto outcome = console::replay::play_headless(events, shell::main, shell::trace_state, trace);
  EXPECT_EQ(outcome.kind, console::replay::Outcome::Complete) << "line " << outcome.line;
  const std::string t = trace.str();
  return t.substr(t.rfind("end\n"));
}

TEST(NetplayMatch, OverABadLineTheGameRollsBackAndRecordsTheMatchAsOverAGoodOne) {
  const Played good = play({.delay = 5ms}, false);
  const Played bad = play({.delay = 80ms, .jitter = 30ms, .drop_percent = 5, .duplicate_percent = 3, .seed = 3}, true);
  ASSERT_EQ(good.result.kind, netplay::Result::played);
  ASSERT_EQ(bad.result.kind, netplay::Result::played);
  EXPECT_EQ(good.result.rollbacks, 0);
  EXPECT_GT(bad.result.rollbacks, 5);
  // The same match, event for event, whatever the line did.
  EXPECT_EQ(bad.record, good.record);
  EXPECT_EQ(bad.result.recording, good.result.recording);
  EXPECT_EQ(bad.record, bad.result.recording);
  // Player 2's punches landed, and the recording plays back to the exit
  // screen the game ended on.
  const std::string end = played_back(bad.record);
  EXPECT_NE(end.find("| GRONAK version 1.00 |"), std::string::npos) << end;
  EXPECT_NE(end.find("mon_perso posx 2 "), std::string::npos) << end;
  EXPECT_EQ(end.find("mon_perso posx 2 param 1 coup_spe 1 health 100"), std::string::npos) << end;
  EXPECT_NE(bad.statuses.find("retard:2"), std::string::npos);
  EXPECT_NE(bad.statuses.find("ping:1"), std::string::npos) << bad.statuses;  // 160 ms or so
}

TEST(NetplayMatch, TheRoundTripLineSaysWhenThePacketsGoThroughARelay) {
  const Played direct = play({.delay = 5ms}, false);
  const Played relayed = play({.delay = 5ms, .relayed = true}, false);
  ASSERT_EQ(relayed.result.kind, netplay::Result::played);
  EXPECT_EQ(direct.statuses.find("relais"), std::string::npos) << direct.statuses;
  EXPECT_NE(relayed.statuses.find("ms retard:2 relais\n"), std::string::npos) << relayed.statuses;
  // The relay changes nothing of the game.
  EXPECT_EQ(relayed.record, direct.record);
}

TEST(NetplayMatch, WhatIsSettledIsNeverTakenBackWhileBothPlayersPressKeys) {
  // Player 1 steps and strikes through the bout too, on ticks the line's
  // timing decides.
  std::vector<std::pair<console::Duration, console::Key>> keys;
  for (console::Duration at = 4600ms; at < 9s; at += 170ms)
    keys.push_back({at, at.count() % 3 == 0 ? console::Key{key::right, true} : console::Key{key::ctrl}});
  const Played p = play({.delay = 80ms, .jitter = 30ms, .drop_percent = 5, .duplicate_percent = 3, .seed = 5}, true, {}, keys);
  ASSERT_EQ(p.result.kind, netplay::Result::played);
  EXPECT_GT(p.result.rollbacks, 5);
  // The --record file, written only as ticks were settled, is the match the
  // game played in the end.
  EXPECT_EQ(p.record, p.result.recording);
  EXPECT_NE(p.record.find("\nkey 29\n"), std::string::npos);
  EXPECT_NE(p.record.find("\nkey2 58\n"), std::string::npos);
  played_back(p.record);
}

TEST(NetplayMatch, TheScreenShownWhenTheNewsComesAlreadyHasTheOtherPlayersKey) {
  // Player 2 only steps, one step every 8 ticks, each of them late on this
  // side: every rollback brings a step, which the screen shown at once must
  // have.
  FakeLine line({.delay = 80ms, .jitter = 10ms, .seed = 4});
  Peer peer(line.guest(), tick);
  peer.late = true;
  peer.press_for = [](Frame slot) -> std::optional<Press> {
    if (slot == 2 || slot == 5 || slot == 8) return Press{Press::plain, key::exe};
    if (slot > 12 && slot < 150 && slot % 8 == 0) return Press{Press::extended, key::left};
    return std::nullopt;
  };
  bool news = false;
  int checked = 0;
  std::string before, after_news;
  Seat seat([&](console::Duration at) {
    line.set_now(at);
    peer.step(at);
    if (at > 8s) throw std::runtime_error("enough");
  }, [] { return std::nullopt; });
  seat.on_present = [&] {
    const std::string row = seat.shown.text.row(4);
    if (news) {
      news = false;
      ++checked;
      EXPECT_NE(row, before) << "the screen shown after a rollback is the one before it";
    }
    before = row;
  };
  line.connect();
  netplay::Config config;
  config.role = netplay::Role::host;
  config.version = "1.0.0";
  config.tick = tick;
  console::MemoryStore store;
  shell::Session::Options options;
  options.store = &store;
  EXPECT_THROW(netplay::play_match(seat, line.host(), config, options, {},
                                   [&](const std::string& what) { news = what.rfind("rollback", 0) == 0; }),
               std::runtime_error);
  EXPECT_GT(checked, 5);
}

TEST(NetplayMatch, ASilentLineEndsTheMatchAndWhatWasSettledIsKept) {
  const Played whole = play({.delay = 5ms}, false);
  const Played cut = play({.delay = 40ms, .jitter = 10ms, .drop_percent = 5}, true, 8s);
  ASSERT_EQ(cut.result.kind, netplay::Result::ended);
  EXPECT_EQ(cut.result.ending.kind, netplay::Ending::lost);
  EXPECT_NE(cut.last_screen.find("  CONNEXION PERDUE   "), std::string::npos) << cut.last_screen;
  // The kept game and the --record file: the whole match's first lines,
  // which play back.
  ASSERT_GT(cut.kept.size(), 40u);
  EXPECT_EQ(cut.kept, cut.record);
  EXPECT_EQ(whole.record.compare(0, cut.kept.size(), cut.kept), 0) << cut.kept;
  played_back(cut.kept);
}

// The screen that ends a match early is a whole screen of its own: nothing
// of the bout or the menu it comes over stays under it.
TEST(NetplayMatch, TheLostConnectionsScreenHidesTheScreenItComesOver) {
  const std::vector<std::string> lost = {
      "  PARTIE EN RESEAU   ", "                     ", "  CONNEXION PERDUE   ", "                     ",
      " Plus rien de l'autre", " joueur depuis 5 s.  ", "                     ", " Appuyez sur [EXE] ! ",
  };
  const struct {
    const char* over;
    console::Duration cut_at;
  } cases[] = {{"<<Health>>", 5s}, {"Fight !", 100ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.over);
    const Played p = play({.delay = 10ms}, false, c.cut_at);
    ASSERT_EQ(p.result.ending.kind, netplay::Ending::lost);
    EXPECT_NE(p.screen_before_last.find(c.over), std::string::npos) << p.screen_before_last;
    std::vector<std::string> rows;
    std::istringstream shown(p.last_screen);
    for (std::string row; std::getline(shown, row);) rows.push_back(row);
    EXPECT_EQ(rows, lost) << p.last_screen;
  }
}

// A guest whose host never answers says how long it goes on trying, and
// gives up then, rather than sit on "Connexion a :" for as long as the
// transport likes.
TEST(NetplayMatch, AGuestWhoseHostNeverAnswersCountsDownAndGivesUp) {
  FakeLine line;  // never connected
  std::vector<std::string> counted;
  Seat seat([](console::Duration) {}, [] { return std::nullopt; });
  seat.on_present = [&] {
    const std::string row = seat.shown.text.row(6);
    if (counted.empty() || counted.back() != row) counted.push_back(row);
  };
  netplay::Config config;
  config.role = netplay::Role::guest;
  config.version = "1.0.0";
  config.tick = tick;
  config.reach_for = 30s;
  console::MemoryStore store;
  shell::Session::Options options;
  options.store = &store;
  const netplay::Result r = netplay::play_match(seat, line.guest(), config, options, {"gronak.example.org:47662"});
  EXPECT_EQ(r.kind, netplay::Result::ended);
  EXPECT_EQ(r.ending.kind, netplay::Ending::unreachable);
  EXPECT_GE(seat.now(), 30s);
  EXPECT_LT(seat.now(), 31s);
  ASSERT_EQ(counted.size(), 30u) << testing::PrintToString(counted);
  EXPECT_EQ(counted.front(), " Abandon dans 30 s   ");
  EXPECT_EQ(counted[28], " Abandon dans 2 s    ");
  EXPECT_EQ(counted.back(), " Abandon dans 1 s    ");
}

// Player 2 takes its time on every screen before the bout: the intro's last
// picture, the menu and the round's screen each stay for about 100 ticks, a
// few compared ticks each.
std::map<Frame, Press> slow_script() {
  std::map<Frame, Press> p;
  for (const auto& [slot, press] : player_2_script()) p[slot < 10 ? (slot + 1) / 3 * 100 : slot + 300] = press;
  return p;
}

// The other side's game played exactly as this one, and sends its sums; this
// side's state is changed in one thing, once, at a tick where it stays
// changed until the next compared tick. Each such change ends the match with
// the screen that says so; with none, the match plays to its end.
TEST(NetplayMatch, AStateThatDiffersInAnyOneThingStopsTheMatchWithTheDesyncScreen) {
  const Twist slow{.script = slow_script(), .sums = {}, .meddle = {}};
  const Played honest = play({.delay = 10ms}, false, {}, {}, slow);
  ASSERT_EQ(honest.result.kind, netplay::Result::played);
  ASSERT_GE(honest.sums.size(), 15u);

  const std::vector<std::string> desync = {
      "  PARTIE EN RESEAU   ", "                     ", "  DESYNCHRONISATION  ", "                     ",
      " Les deux parties ne ", " sont plus les memes.", "                     ", " Appuyez sur [EXE] ! ",
  };
  const struct {
    const char* what;
    Frame at;  // the tick it happens in
    std::function<void()> change;
  } cases[] = {
      {"nothing", 0, [] {}},
      // The intro's last picture, waiting for its key: one pixel, its last.
      {"the picture", 50,
       [] {
         auto picture = console::display().lcd.bytes();
         picture.back() ^= 1;
         console::disp_bmp(picture.data(), 0, 1);
       }},
      // The menu, waiting for its key: the cursor a column on, or a row.
      {"the cursor's column", 150,
       [] {
         const auto& text = console::display().text;
         console::gotoxy(text.cursor_x() % console::columns + 1, text.cursor_y());
       }},
      {"the cursor's row", 150,
       [] {
         const auto& text = console::display().text;
         console::gotoxy(text.cursor_x(), text.cursor_y() % console::rows + 1);
       }},
      // In the bout: a number drawn that the other side did not draw.
      {"the random generator", 340, [] { console::random(100); }},
      {"a fighter", 340, [] { --fight::ennemi.puissance; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool done = false;
    Twist twist = slow;
    twist.sums = honest.sums;
    twist.meddle = [&](Frame begun) {
      if (done || begun != c.at + 1 || c.at == 0) return;
      done = true;
      c.change();
    };
    const Played p = play({.delay = 10ms}, false, {}, {}, twist);
    if (c.at == 0) {
      EXPECT_EQ(p.result.kind, netplay::Result::played);
      EXPECT_EQ(p.record, honest.record);
      continue;
    }
    ASSERT_TRUE(done);
    ASSERT_EQ(p.result.kind, netplay::Result::ended);
    EXPECT_EQ(p.result.ending.kind, netplay::Ending::desync);
    // Found at the first compared tick after the change, by this side or by
    // the other (which names no tick).
    const Frame next = (c.at / netplay::checksum_every + 1) * netplay::checksum_every;
    EXPECT_TRUE(p.result.ending.frame == next || p.result.ending.frame == 0) << p.result.ending.frame;
    EXPECT_EQ(rows_of(p.last_screen), desync) << p.last_screen;
  }
}

}  // namespace
