// A versus match watched: the playback's keys, typed on the keyboard, mean
// what the legend says, though a versus match reads the keyboard by its own
// table (where `t` is player 1's [OPTN]).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless/headless.h"
#include "console/keymap.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "shell/session.h"
#include "tests/support.h"

namespace {

using namespace testing_support;
using console::Headless;
using console::MemoryStore;
using shell::Session;
namespace key = console::keycode;

// A versus bout: player 2 steps twice towards player 1, and the recording
// ends in the bout.
const std::string a_bout =
    "gronak-replay 2\nversus\nkey 120\nkey 28\nkey 120\nseed 7\n"
    "idle 1\nkey2 0\nkey2 75\nidle 3\nkey2 0\nkey2 75\nidle 6\n";

TEST(VersusPlayback, TTypedTakesOverDuringThePlaybackAndAtItsEnd) {
  struct Case {
    const char* what;
    bool at_end;  // t on the playback's last screen, else at its very start
    int posx;     // of player 2 once it has stepped in the game taken over
  };
  for (const Case c : {Case{"at the start", false, 19}, Case{"at the end", true, 17}}) {
    MemoryStore store;
    Headless term;
    if (c.at_end)
      term.idle(1000000).typed('t');
    else  // the intro, Fight !, the bout's screen, all the viewer's now
      term.typed('t').typed('x').typed('\r').typed('x');
    // Then player 1 waits a poll, and player 2 steps towards player 1.
    term.idle(1).typed('j').idle(4);
    term.polls_after_end_limit = 0;
    Session::Options o;
    o.store = &store;
    Session session(term, o);
    session.watch(parsed(a_bout));
    EXPECT_THROW(session.run(), console::ScriptEnded) << c.what << ": the playback stopped instead";
    EXPECT_EQ(term.notices, (std::vector<std::string>{"A toi de jouer"})) << c.what;
    EXPECT_TRUE(fight::versus()) << c.what;
    EXPECT_EQ(term.player_count, 2) << c.what;
    const std::string text = session.text();
    EXPECT_EQ(text.rfind("gronak-replay 2\nversus\n", 0), 0u) << c.what << ": " << text;
    EXPECT_EQ(fight::ennemi.posx, c.posx) << c.what << ": " << text;
  }
}

}  // namespace
