// The files the game keeps itself in: only regular files are read, nothing
// blocks on a FIFO put in their place, one program keeps the game at a time,
// and a kept game set aside is never deleted nor written over.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "console/headless/headless.h"
#include "console/recording/state_store.h"
#include "shell/session.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using console::Command;
using console::FileStore;
using console::Refusal;

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Fails the test in a few seconds rather than hanging it, if a read blocks.
struct Deadline {
  Deadline() { ::alarm(10); }
  ~Deadline() { ::alarm(0); }
};

// Runs `body` in a child process that file permissions hold back, as they do
// a player (root's own powers over them dropped), and expects it to pass.
void as_a_player(const std::function<void()>& body) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (::syscall(SYS_capget, &header, caps) == 0) {
      for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        caps[cap / 32].effective &= ~(1u << (cap % 32));
        caps[cap / 32].permitted &= ~(1u << (cap % 32));
      }
      ::syscall(SYS_capset, &header, caps);
    }
    body();
    std::fflush(stdout);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's checks failed (above)";
}

TEST(StateFiles, AFifoInPlaceOfTheGamesFilesIsRefusedAtOnceNeverWaitedOn) {
  const Deadline deadline;
  const fs::path dir = scratch_dir();
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "fifo", dir / "game.rec");
  ASSERT_EQ(::mkfifo((dir / "quicksave.rec").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "quicksave.rec.new").c_str(), 0600), 0);
  FileStore store(dir.string());
  std::string error;
  EXPECT_FALSE(store.kept(error));
  EXPECT_EQ(error, (dir / "game.rec").string() + ": not a regular file");
  // One that does not play, rather than none at all.
  EXPECT_EQ(store.quick(), "");
  // A quick save made anew, whatever was left under the new file's name.
  EXPECT_TRUE(store.save_quick("gronak-replay 1\nkey 1\n")) << store.error();
  EXPECT_EQ(store.quick(), "gronak-replay 1\nkey 1\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "quicksave.rec")));
  // Set aside, the link goes, and the FIFO it led to stays as it was.
  const console::SetAside aside = store.set_aside();
  EXPECT_TRUE(aside.moved) << aside.why;
  EXPECT_TRUE(fs::is_symlink(dir / "game.rec.bad"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

TEST(StateFiles, SetAsideNeverDeletesNorOverwritesAndSaysWhyWhereItCannotMove) {
  const fs::path dir = scratch_dir();
  fs::create_directories(dir / "game.rec.bad");  // a folder in the way
  write_file(dir / "game.rec.bad" / "mine", "x");
  struct Case {
    const char* game;
    const char* goes_to;
  } cases[] = {{"first bad game\n", "game.rec.bad.2"}, {"second bad game\n", "game.rec.bad.3"}};
  for (const Case& c : cases) {
    write_file(dir / "game.rec", c.game);
    const console::SetAside aside = FileStore(dir.string()).set_aside();
    EXPECT_TRUE(aside.moved) << aside.why;
    EXPECT_EQ(aside.where, (dir / c.goes_to).string());
    EXPECT_EQ(slurp(dir / c.goes_to), c.game);
    EXPECT_FALSE(fs::exists(dir / "game.rec"));
  }
  EXPECT_EQ(slurp(dir / "game.rec.bad" / "mine"), "x");

  // A folder the player may not write in: left where it is, and why.
  write_file(dir / "game.rec", "third bad game\n");
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  as_a_player([&] {
    FileStore locked(dir.string());
    const console::SetAside aside = locked.set_aside();
    EXPECT_FALSE(aside.moved);
    EXPECT_EQ(aside.why, "Permission denied");
    EXPECT_EQ(slurp(dir / "game.rec"), "third bad game\n");
  });
  fs::permissions(dir, fs::perms::owner_all);
}

TEST(StateFiles, OneProgramKeepsTheGameAnotherKeepsNothingAndItsQuickSaveToItself) {
  const fs::path dir = scratch_dir();
  auto first = std::make_unique<FileStore>(dir.string());
  ASSERT_TRUE(first->claim());
  ASSERT_TRUE(first->keep("gronak-replay 1\nkey 120\n"));
  ASSERT_TRUE(first->save_quick("gronak-replay 1\nkey 1\n"));

  FileStore second(dir.string());
  EXPECT_FALSE(second.claim());
  EXPECT_FALSE(second.lasting());
  EXPECT_FALSE(second.keep("gronak-replay 1\n"));
  EXPECT_EQ(second.refusal(), Refusal::elsewhere);
  EXPECT_FALSE(second.keep_more("key 28\n"));
  EXPECT_FALSE(second.forget());
  EXPECT_FALSE(second.set_aside().moved);
  EXPECT_EQ(slurp(dir / "game.rec"), "gronak-replay 1\nkey 120\n");
  // Its quick load finds the one on disk until it saves its own.
  EXPECT_EQ(second.quick(), "gronak-replay 1\nkey 1\n");
  EXPECT_TRUE(second.save_quick("gronak-replay 1\nkey 2\n"));
  EXPECT_EQ(second.quick(), "gronak-replay 1\nkey 2\n");
  EXPECT_EQ(slurp(dir / "quicksave.rec"), "gronak-replay 1\nkey 1\n");

  first.reset();  // the program ends
  FileStore third(dir.string());
  EXPECT_TRUE(third.claim());
}

TEST(StateFiles, AProgramKilledLetsTheClaimGo) {
  const fs::path dir = scratch_dir();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileStore store(dir.string());
    const char said = store.claim() ? 'y' : 'n';
    if (::write(ready[1], &said, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  EXPECT_EQ(said, 'y');
  EXPECT_FALSE(FileStore(dir.string()).claim());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(FileStore(dir.string()).claim());
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(StateFiles, InAReadOnlyFolderTheKeptGamesAndTheQuickSavesErrorsAreBothTold) {
  const fs::path dir = scratch_dir();
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  as_a_player([&] {
    FileStore store(dir.string());
    console::Headless term;
    term.key('x').exe().key('x').idle(4).command(Command::quick_save).key('o').idle(4).command(Command::quick_save);
    term.polls_after_end_limit = 0;
    shell::Session session(term, session_options(&store));
    session.continue_from({});
    EXPECT_THROW(session.run(), console::ScriptEnded);
    session.finish();
    EXPECT_EQ(term.notices, (std::vector<std::string>{"Partie non gardee : pas la permission",
                                                      "Sauvegarde impossible : pas la permission",
                                                      "Sauvegarde impossible : pas la permission"}));
    EXPECT_EQ(session.errors(),
              (std::vector<std::string>{"cannot write '" + (dir / "game.rec").string() + "': Permission denied",
                                        "cannot write '" + (dir / "quicksave.rec").string() + "': Permission denied"}));
  });
  fs::permissions(dir, fs::perms::owner_all);
}

// A file system of one 4 kB page, in a mount namespace of the test's own.
TEST(StateFiles, ARecordingOnANearlyFullDiskIsRewrittenInPlaceAndKeepsWhatFits) {
  const fs::path dir = scratch_dir();
  fs::create_directories(dir);
  std::fflush(stdout);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("gronak-nearly-full", dir.c_str(), "tmpfs", 0, "size=4k") != 0)
      ::_exit(77);
    std::string lines;
    while (lines.size() < 3000) lines += "key 120\n";
    std::string error;
    auto record = console::LineFile::create((dir / "out.rec").string(), false, "gronak-replay 1\n", error);
    EXPECT_TRUE(record) << error;
    if (record) {
      EXPECT_TRUE(record->append(lines)) << record->error();
      // The first bout's rewrite: the same game and more, which fits.
      const std::string more = "gronak-replay 1\n" + lines + "seed 7\nidle 12\nkey 111\n";
      EXPECT_TRUE(record->rewrite(more)) << record->error();
      EXPECT_EQ(slurp(dir / "out.rec"), more);
      // A rewind's: a shorter game from a key on.
      const std::string cut = "gronak-replay 1\n" + lines.substr(0, 800) + "key 13\n";
      EXPECT_TRUE(record->rewrite(cut)) << record->error();
      EXPECT_EQ(slurp(dir / "out.rec"), cut);
    }
    std::fflush(stdout);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (above)";
}

}  // namespace
