// F2, F3 and F4 act when pressed, whatever the game is doing: in the
// intro's four seconds of pictures too, rather than when the game next asks
// for a key; the game's keys typed meanwhile wait their turn, in order, at
// most fifteen of them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/headless/headless.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "shell/session.h"
#include "tests/support.h"

namespace {

using namespace testing_support;
using console::Command;
using console::Headless;
using console::MemoryStore;
using shell::Session;
using std::chrono::milliseconds;

TEST(PauseCommands, F4InTheIntroLoadsAtOnceNotAfterItsPictures) {
  MemoryStore store;
  store.quick_save = "gronak-replay 1\nkey 120\nkey 0\nkey 80\n";  // the menu, its marker on Aide
  Headless term;
  term.keys_in_pauses = true;  // keys come as from a keyboard, the game's pauses included
  term.command(Command::quick_load);
  term.polls_after_end_limit = 0;
  Session session(term, session_options(&store));
  session.continue_from({});
  EXPECT_THROW(session.run(), console::ScriptEnded);
  EXPECT_EQ(term.notices, (std::vector<std::string>{"Sauvegarde reprise"}));
  EXPECT_EQ(console::display().text.row(4), "* \xdb Aide            |");
  // The intro's pictures last four seconds: the load came before its first step ended.
  EXPECT_LE(term.virtual_time(), milliseconds(50));
}

TEST(PauseCommands, KeysTypedInAPauseWaitInOrderFifteenAtMostWhileACommandActsAtOnce) {
  MemoryStore store;
  Headless term;
  term.keys_in_pauses = true;
  const std::string typed = "abcdefghijklmnopqrst";  // twenty keys, F2 after the fifth
  for (std::size_t i = 0; i < typed.size(); ++i) {
    term.key(typed[i]);
    if (i == 4) term.command(Command::quick_save);
  }
  // The pauses go on polling after the last key; the menu's wait then ends it.
  term.polls_after_end_limit = 1'000'000;
  Session session(term, session_options(&store));
  session.continue_from({});
  EXPECT_THROW(session.run(), console::ScriptEnded);
  EXPECT_EQ(term.notices, (std::vector<std::string>{"Sauvegarde faite"}));
  // Saved in the intro, before the game read any key.
  EXPECT_EQ(store.quick_save, "gronak-replay 1\n");
  // The intro's key, then fourteen at the menu: the first fifteen, in order.
  std::string read;
  for (const auto& e : parsed(session.text()))
    if (e.kind == console::replay::Event::Key) read += static_cast<char>(e.value);
  EXPECT_EQ(read, typed.substr(0, 15));
}

}  // namespace
