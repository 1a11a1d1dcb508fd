// A versus match through the player's session: recorded as one (version 2,
// player 2's keys as key2, both players' idle polls in one run), and
// continued, rewound, loaded and played back headless as one, whatever the
// session was started for.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless/headless.h"
#include "console/keymap.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "shell/trace.h"
#include "tests/support.h"

namespace {

using namespace testing_support;
namespace replay = console::replay;
using console::Command;
using console::Headless;
using console::MemoryStore;
using replay::Event;
using shell::Session;
namespace key = console::keycode;

Session::Options versus_options(MemoryStore* store) {
  Session::Options o;
  o.settings.seed = 7;
  o.store = store;
  o.versus = true;
  return o;
}


// Plays `term`'s script in a session until it runs out; the recording.
std::string play(Session& session, Headless& term) {
  term.polls_after_end_limit = 0;
  EXPECT_THROW(session.run(), console::ScriptEnded);
  session.finish();
  return session.text();
}

// Where `text` leads, continued by a session started for a game against
// the computer.
Point where_it_leads(const std::string& text) {
  Headless term;
  MemoryStore none;
  Session::Options o;
  o.store = &none;
  Session session(term, o);
  session.continue_from(parsed(text));
  play(session, term);
  return here();
}

// A keyboard on a clock of its own: each key arrives at its time, and only a
// sleep moves the clock, as the real one moves in a real sleep. A game that
// polls without sleeping would poll for ever: past a million polls it is
// said to spin.
struct ClockedKeyboard : console::Frontend {
  struct Spun {};
  struct Closed {};
  console::Duration clock{0};
  std::deque<std::pair<console::Duration, int>> keys;  // arrival, character
  long polls = 0;
  void present(const console::Display&) override {}
  bool key_waiting() override {
    if (++polls > 1'000'000) throw Spun{};
    return !keys.empty() && keys.front().first <= clock;
  }
  console::Key read_key() override {
    if (keys.empty()) throw Closed{};
    clock = std::max(clock, keys.front().first);
    const int ch = keys.front().second;
    keys.pop_front();
    return console::key_for_char(ch, 2);
  }
  void sleep(console::Duration d) override { clock += d; }
  console::Duration now() override { return clock; }
  std::int64_t calendar_seconds() override { return 0; }
};

// At speed 0 a bout with both fighters standing and no key spun, a pair of
// idle polls every few microseconds: a minute kept 11 million, and F3 or F4
// played them all again. Such a tick now waits a tick's length: a minute
// left alone costs 2 polls a tick, 2,000 ticks.
TEST(VersusSession, AMinuteLeftAloneAtSpeedZeroKeepsTwoIdlePollsATickNotASpin) {
  using namespace std::chrono_literals;
  MemoryStore store;
  ClockedKeyboard keyboard;
  keyboard.keys = {{0ms, 'x'}, {0ms, '\r'}, {0ms, 'x'}, {60s, 27}};  // the intro, Fight !, the bout's screen; Esc
  Session::Options o = versus_options(&store);
  o.settings.speed_percent = 0;
  Session session(keyboard, o);
  session.continue_from({});
  EXPECT_THROW(session.run(), ClockedKeyboard::Closed) << "the menu after Esc waits for a key";
  session.finish();
  std::uint64_t idle = 0;
  for (const Event& e : parsed(session.text()))
    if (e.kind == Event::Idle) idle += e.value;
  EXPECT_GE(idle, 3'990u);
  EXPECT_LE(idle, 4'010u);
  EXPECT_EQ(fight::level, 1) << "the bout kept for Retour au jeu";
}

// The intro's key, "Fight !", the bout's screen.
Headless& into_the_first_bout(Headless& term) { return term.key('x').exe().key('x'); }

TEST(VersusSession, AMatchIsRecordedAsVersionTwoWithPlayerTwosKeysApartAndOneIdleRunForBoth) {
  MemoryStore store;
  Headless term;
  into_the_first_bout(term).idle(7).key(key::optn, 2).idle(2).extended(key::right, 1).idle(1).key(key::esc, 1);
  Session session(term, versus_options(&store));
  session.continue_from({});
  const std::string text = play(session, term);
  // Three ticks and player 1's poll of the fourth find nothing; player 2
  // punches; a tick; player 1 steps right, player 2 finds nothing; player 1
  // leaves for the menu, before player 2's poll.
  EXPECT_EQ(text,
            "gronak-replay 2\nversus\nkey 120\nkey 28\nkey 120\nseed 7\n"
            "idle 7\nkey2 58\nidle 2\nkey 0\nkey 77\nidle 1\nkey 1\n");
  EXPECT_EQ(term.player_count, 2) << "the front end was told two play";
  EXPECT_EQ(fight::mon_perso.posx, 3);
  EXPECT_EQ(fight::level, 1) << "the match is kept for Retour au jeu";
  EXPECT_EQ(store.game, text) << "and kept as it went";
}

TEST(VersusSession, ContinuedRewoundOrLoadedAMatchIsStillAVersusMatch) {
  MemoryStore store;
  Headless term;
  into_the_first_bout(term).idle(3).extended(key::left, 2).idle(4).extended(key::left, 2).idle(5);
  Session first(term, versus_options(&store));
  first.continue_from({});
  const std::string text = play(first, term);
  const Point left = here();
  ASSERT_EQ(fight::ennemi.posx, 18);

  // Continued by a session started for a game against the computer.
  EXPECT_EQ(where_it_leads(text), left);
  EXPECT_TRUE(fight::versus());
  Headless more;
  more.idle(1).key(key::ctrl, 2).idle(3);
  MemoryStore kept;
  Session again(more, {});
  again.continue_from(parsed(text));
  const std::string longer = play(again, more);
  EXPECT_EQ(longer.rfind("gronak-replay 2\nversus\n", 0), 0u) << longer;
  EXPECT_NE(longer.find("key2 29"), std::string::npos) << longer;
  EXPECT_EQ(more.player_count, 2);

  // Rewound to before player 2's second step.
  Headless back;
  back.command(Command::rewind);
  Session rewound(back, {});
  rewound.continue_from(parsed(text));
  const std::string cut = play(rewound, back);
  EXPECT_EQ(fight::ennemi.posx, 19);
  EXPECT_TRUE(fight::versus());
  EXPECT_EQ(cut.rfind("gronak-replay 2\nversus\n", 0), 0u) << cut;

  // A quick save of the match loaded in a game against the computer.
  store.quick_save = text;
  Headless loading;
  loading.key('x').command(Command::quick_load);
  Session::Options single;
  single.store = &store;
  Session loaded(loading, single);
  loaded.continue_from({});
  play(loaded, loading);
  EXPECT_EQ(here(), left);
  EXPECT_EQ(loading.player_count, 2);
}

TEST(VersusSession, AHeadlessTraceNamesEachKeysPlayerAndTheScore) {
  const std::string text = "gronak-replay 2\nversus\nkey 120\nkey 28\nkey 120\nseed 7\nidle 1\nkey2 0\nkey2 75\n";
  std::ostringstream out;
  fight::restore_program_start();
  const auto outcome = replay::play_headless(parsed(text), shell::main, shell::trace_state, out);
  ASSERT_EQ(outcome.kind, replay::Outcome::Complete) << out.str();
  const std::string trace = out.str();
  EXPECT_NE(trace.find("key 1 code 120 player 1\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("key 4 code 0 player 2\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("key 5 code 75 player 2\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("\nlevel 1 lives 3 temp 250\nmanches 0 0\nmon_perso posx 2"), std::string::npos) << trace;
  EXPECT_NE(trace.find("ennemi posx 19 "), std::string::npos) << trace;
}

TEST(VersusSession, AKeyOfTheOtherPlayersWhereAPlayerPollsIsOutOfSync) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      // Player 1 is polled first in a tick: player 2's key cannot come first.
      {"gronak-replay 2\nversus\nkey 120\nkey 28\nkey 120\nseed 7\nkey2 58\n", 7},
      // After player 1's poll, player 2's: player 1's key cannot come there.
      {"gronak-replay 2\nversus\nkey 120\nkey 28\nkey 120\nseed 7\nidle 1\nkey 58\n", 8},
      // A game against the computer never asks player 2.
      {"gronak-replay 1\nkey 120\nkey 28\nkey 13\nseed 7\nidle 1\nidle 1\n", 0},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    fight::restore_program_start();
    const auto outcome = replay::play_headless(parsed(c.text), shell::main, shell::trace_state, out);
    if (c.line == 0) {
      EXPECT_EQ(outcome.kind, replay::Outcome::Complete) << c.text;
      EXPECT_EQ(out.str().find("player"), std::string::npos) << "a game against the computer names no player";
    } else {
      EXPECT_EQ(outcome.kind, replay::Outcome::OutOfSync) << c.text;
      EXPECT_EQ(outcome.line, c.line) << c.text;
    }
  }
}

// What the network will stand on: each player's polls, numbered in the game,
// alternate in a bout, and the point of any of them cuts the recording so
// that the game, played again from the cut, stands where that poll found it.
TEST(VersusSession, EachPollOfEachPlayerIsNumberedAndCutsTheRecordingWhereItStood) {
  MemoryStore store;
  Headless term;
  into_the_first_bout(term).idle(3).extended(key::left, 2).idle(4).key(key::optn, 1).idle(6);
  Session session(term, versus_options(&store));
  session.continue_from({});
  std::vector<std::pair<int, long long>> polls;
  Session::Point third_of_player_2, fifth_of_player_2;
  Point there;
  session.on_poll = [&](int player, long long number, Session::Point at) {
    polls.emplace_back(player, number);
    if (player == 2 && number == 3) third_of_player_2 = at;
    if (player == 2 && number == 5) {
      fifth_of_player_2 = at;
      there = here();
    }
  };
  play(session, term);
  ASSERT_GE(polls.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(polls[i].first, i % 2 == 0 ? 1 : 2) << i;
    EXPECT_EQ(polls[i].second, static_cast<long long>(i / 2 + 1)) << i;
  }
  // Player 2 stepped at its second poll, player 1 punched at its fifth;
  // player 2's fifth comes right after that, in the same tick.
  const std::vector<Event> cut = session.cut_at(fifth_of_player_2);
  EXPECT_EQ(replay::text_of(cut),
            "gronak-replay 2\nversus\nkey 120\nkey 28\nkey 120\nseed 7\nidle 3\nkey2 0\nkey2 75\nidle 4\n"
            "key 58\n");
  EXPECT_EQ(where_it_leads(replay::text_of(cut)), there);
  // A point inside an idle run cuts it: player 1's third poll found nothing.
  EXPECT_EQ(replay::text_of(session.cut_at(third_of_player_2)),
            "gronak-replay 2\nversus\nkey 120\nkey 28\nkey 120\nseed 7\nidle 3\nkey2 0\nkey2 75\nidle 1\n");
  EXPECT_EQ(fight::ennemi.posx, 19);
}

}  // namespace
