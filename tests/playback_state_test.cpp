// What a playback is doing reaches the front end as a state that lasts
// until it changes, not as a notice that passes: paused stays paused on the
// screen; taking over ends it. F3 with nothing to rewind says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless/headless.h"
#include "console/recording/state_store.h"
#include "shell/session.h"
#include "tests/support.h"

namespace {

using namespace testing_support;
using console::Command;
using console::Headless;
using console::MemoryStore;
using shell::Session;

// A short game's recording: into a bout, two strikes.
std::vector<console::replay::Event> a_short_game() {
  MemoryStore store;
  Headless term;
  term.key('x').exe().key('x').idle(6).key('o').idle(5).key('v').idle(5);
  term.polls_after_end_limit = 0;
  Session session(term, session_options(&store));
  session.continue_from({});
  EXPECT_THROW(session.run(), console::ScriptEnded);
  return parsed(session.text());
}

TEST(PlaybackState, PausedStaysShownUntilItChangesAndTakingOverEndsIt) {
  const auto game = a_short_game();
  MemoryStore store;
  Headless term;
  term.key(' ').key('+').key(' ').key(' ').key('t').idle(3);
  term.polls_after_end_limit = 0;
  Session session(term, session_options(&store));
  session.watch(game);
  EXPECT_THROW(session.run(), console::ScriptEnded);
  struct Seen {
    std::string text;
    bool active, paused;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const console::PlaybackState& s : term.states) seen.push_back({s.text, s.active, s.paused});
  EXPECT_EQ(seen, (std::vector<Seen>{{"Lecture 1x", true, false},
                                     {"Pause 1x", true, true},
                                     {"Pause 2x", true, true},
                                     {"Lecture 2x", true, false},
                                     {"Pause 2x", true, true},
                                     {"", false, false}}));
  // Nothing of it is a passing notice; taking over is.
  EXPECT_EQ(term.notices, (std::vector<std::string>{"A toi de jouer"}));
}

TEST(PlaybackState, F3WithNothingToRewindSaysSo) {
  MemoryStore store;
  Headless term;
  term.command(Command::rewind).key('x');
  term.polls_after_end_limit = 0;
  Session session(term, session_options(&store));
  session.continue_from({});
  EXPECT_THROW(session.run(), console::ScriptEnded);
  EXPECT_EQ(term.notices, (std::vector<std::string>{"Rien a rembobiner"}));
  EXPECT_EQ(console::display().text.row(3), "* \xdb Fight !         X");
}

}  // namespace
