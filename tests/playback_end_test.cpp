// A playback that hands the game over at its end (the page's) still holds
// its last screen until the player's first key: a bout that ended mid-way
// does not go on without the player, and that key is the game's first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless/headless.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "shell/session.h"
#include "tests/support.h"

namespace {

using namespace testing_support;
using console::Headless;
using console::MemoryStore;
using shell::Session;

// Into a bout, a few idle polls: a recording that ends mid-bout.
const std::string mid_bout = "gronak-replay 1\nkey 120\nkey 28\nkey 13\nseed 11\nidle 3\n";

Session::Options handed_over(MemoryStore* store) {
  Session::Options o;
  o.store = store;
  o.take_over_at_end = true;
  o.name = "mid_bout.rec";
  return o;
}

TEST(PlaybackEnd, HandedOverItWaitsOnTheLastScreenAndTheFirstKeyIsTheGames) {
  MemoryStore store;
  Headless term;
  // Polls enough for the whole playback, then the player's first key.
  term.idle(1000000).right().idle(4);
  term.polls_after_end_limit = 0;
  Session session(term, handed_over(&store));
  session.watch(parsed(mid_bout));
  EXPECT_THROW(session.run(), console::ScriptEnded);
  // Nothing between the playback's last event and the key: no poll, so no tick.
  EXPECT_EQ(session.text().substr(0, mid_bout.size() + 13), mid_bout + "key 0\nkey 77\n");
  EXPECT_EQ(term.notices, (std::vector<std::string>{"mid_bout.rec rejoué jusqu'au bout : à toi de jouer"}));
  ASSERT_GE(term.states.size(), 2u);
  EXPECT_EQ(term.states[term.states.size() - 2].text, "Fin : une touche pour jouer, q pour sortir");
  EXPECT_FALSE(term.states.back().active);
}

TEST(PlaybackEnd, HandedOverQStillStopsIt) {
  MemoryStore store;
  Headless term;
  term.idle(1000000).key('q');
  term.polls_after_end_limit = 0;
  Session session(term, handed_over(&store));
  session.watch(parsed(mid_bout));
  EXPECT_EQ(session.run().kind, Session::Result::stopped);
  EXPECT_FALSE(store.game);
}

}  // namespace
