// What --record writes, through the code the game runs for it: the session
// hands every event to a LineFile as it happens, and the file grows by whole
// lines, cut back to its last whole line when the disk is full.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless/headless.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "fight/tuning.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "shell/trace.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
namespace replay = console::replay;
using console::Headless;
using console::LineFile;
using shell::Session;

// The file --record FILE starts, as the program creates it.
std::unique_ptr<LineFile> record_file(const fs::path& file) {
  std::string error;
  auto f = LineFile::create(file.string(), false, std::string(replay::header) + "\n", error);
  EXPECT_TRUE(f) << error;
  return f;
}

// A live game with --seed 7, recorded to `file`, played on `term` until its
// script runs out (the player walks away, or the terminal goes).
void play_recorded(Headless& term, LineFile& file, bool finish = true) {
  Session::Options o;
  o.settings.seed = 7;
  o.record = &file;
  Session session(term, o);
  session.continue_from({});
  term.polls_after_end_limit = 0;
  EXPECT_THROW(session.run(), console::ScriptEnded);
  if (finish) session.finish();  // as the program does when it ends
}

TEST(Recording, EveryKeyPollAndSeedIsWrittenAndPlaysBackToTheScreenShown) {
  const fs::path file = scratch_dir() / "game.rec";
  Headless term;
  // The intro's key, Fight !, the level screen's key; in the bout five
  // ticks, a punch, three ticks, a step right, two ticks; then Esc to the
  // menu, which waits for a key the player never gives.
  term.key('x').exe().key('x').idle(5).key('o').idle(3).right().idle(2).esc();
  {
    auto rec = record_file(file);
    play_recorded(term, *rec);
  }
  EXPECT_EQ(slurp(file),
            "gronak-replay 1\nkey 120\nkey 28\nkey 120\nseed 7\nidle 5\nkey 111\nidle 3\nkey 0\nkey 77\nidle 2\n"
            "key 1\n");
  // The menu the player was shown last is the trace's last screen.
  const std::vector<std::string> menu = {"////// GRONAK ///////", "******* v1.0 ********", "* \xdb Retour au jeu   X",
                                         "*   Aide            |", "*   Credits         |", "*   Quitter         X",
                                         "*********************", "                     "};
  EXPECT_EQ(rows_of(term.shown()), menu);

  fight::restore_program_start();
  std::ostringstream trace;
  EXPECT_EQ(replay::play_headless(parsed(slurp(file)), shell::main, shell::trace_state, trace).kind,
            replay::Outcome::Complete);
  const std::string played = trace.str();
  EXPECT_EQ(played.substr(played.find("end\n")),
            "end\n"
            "|////// GRONAK ///////|\n|******* v1.0 ********|\n|* \u2588 Retour au jeu   X|\n|*   Aide            ||\n"
            "|*   Credits         ||\n|*   Quitter         X|\n|*********************|\n|                     |\n"
            "level 1 lives 3 temp 250\n"
            "mon_perso posx 3 param 1 coup_spe 1 health 100 lives 3 puissance 1 type 0 action 0 position 0\n"
            "ennemi posx 18 param 1 coup_spe 1 health 100 lives 3 puissance 1 type 1 action 3 position 0\n");
}

// A run of idle polls is one line, written when the run ends: until then
// the file holds only what is certain, and the program's end writes the
// rest.
TEST(Recording, ARunOfIdlePollsIsWrittenWhenItEnds) {
  const fs::path file = scratch_dir() / "game.rec";
  Headless term;
  term.key('x').exe().key('x').idle(40);
  auto rec = record_file(file);
  Session::Options o;
  o.settings.seed = 7;
  o.record = rec.get();
  Session session(term, o);
  session.continue_from({});
  term.polls_after_end_limit = 0;
  EXPECT_THROW(session.run(), console::ScriptEnded);
  EXPECT_EQ(slurp(file), "gronak-replay 1\nkey 120\nkey 28\nkey 120\nseed 7\n");
  session.finish();
  EXPECT_EQ(slurp(file), "gronak-replay 1\nkey 120\nkey 28\nkey 120\nseed 7\nidle 40\n");
}

TEST(LineFile, AFileThatCannotBeCreatedIsRefusedOnOneLine) {
  const fs::path dir = scratch_dir();
  struct Case {
    fs::path path;
    std::string says;
  } cases[] = {
      {dir / "no-such-dir" / "game.rec",
       "cannot record to '" + (dir / "no-such-dir" / "game.rec").string() + "': No such file or directory"},
      {dir / "no\ndir" / "x.rec", "cannot record to '" + dir.string() + "/no?dir/x.rec': No such file or directory"},
      {"/dev/full", "cannot record to '/dev/full': No space left on device"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LineFile::create(c.path.string(), true, "gronak-replay 1\n", error)) << c.path;
    EXPECT_EQ(error, c.says);
  }
}

// A file that can grow no further keeps every whole line and none of the
// part of a line that did not fit, so that it still plays back; after that
// nothing more is written, and the error says why.
TEST(LineFile, AFullDiskLeavesOnlyWholeLines) {
  const fs::path file = scratch_dir() / "game.rec";
  auto rec = record_file(file);
  ASSERT_TRUE(rec);
  {
    // The header (16 bytes), three "key 65" (7 bytes each) and three bytes
    // of the fourth.
    FileSizeLimit limit(40);
    for (int i = 0; i < 20; ++i) rec->append("key 65\n");
  }
  EXPECT_EQ(slurp(file), "gronak-replay 1\nkey 65\nkey 65\nkey 65\n");
  EXPECT_EQ(rec->error(), "cannot record to '" + file.string() + "': File too large");
  rec->append("key 66\n");
  EXPECT_EQ(slurp(file), "gronak-replay 1\nkey 65\nkey 65\nkey 65\n");
}

// The same through the session, as --record meets a full disk mid-game: the
// game plays on, and the file plays back to the last event it holds.
TEST(LineFile, AGameRecordedOntoAFullDiskPlaysBackToItsLastWholeLine) {
  const fs::path file = scratch_dir() / "game.rec";
  auto rec = record_file(file);
  Headless term;
  term.key('x').exe().key('x').idle(5).key('o').idle(3).key('o').idle(2).esc();
  {
    FileSizeLimit limit(72);  // to the idle run after the first punch, and half the second
    play_recorded(term, *rec);
  }
  EXPECT_EQ(term.shown().text.row(3), "* \xdb Retour au jeu   X");  // the game went on to the menu
  EXPECT_EQ(slurp(file), "gronak-replay 1\nkey 120\nkey 28\nkey 120\nseed 7\nidle 5\nkey 111\nidle 3\n");
  EXPECT_NE(rec->error().find("File too large"), std::string::npos) << rec->error();
  fight::restore_program_start();
  std::ostringstream trace;
  EXPECT_EQ(replay::play_headless(parsed(slurp(file)), shell::main, shell::trace_state, trace).kind,
            replay::Outcome::Complete);
}

}  // namespace
