// An existing file is kept unless forced: by every writer of a file the
// player names (--record, --screenshot), in process and through the real
// binary, which refuses before it touches the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/lcd_image.h"
#include "console/pictures/png.h"
#include "console/recording/state_store.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string png_signature = "\x89PNG\r\n\x1a\n";

struct Writer {
  const char* name;
  // Writes `path`, forced or not; what it said when it would not.
  std::function<std::string(const fs::path& path, bool force)> write;
  std::string refusal;  // for `path` = FILE, which stands for the path
  std::string forced;   // what the file begins with once forced
};

std::vector<std::string> with_force(std::vector<std::string> args, bool force) {
  if (force) args.push_back("--force");
  return args;
}

const std::string recording = std::string(GRONAK_SOURCE_DIR) + "/tests/replays/panic.rec";

const Writer writers[] = {
    {"the --record file",
     [](const fs::path& path, bool force) {
       std::string error;
       console::LineFile::create(path.string(), force, "gronak-replay 1\n", error);
       return error;
     },
     "cannot record to 'FILE': the file already exists (--force overwrites it)", "gronak-replay 1\n"},
    {"a PNG",
     [](const fs::path& path, bool force) {
       std::string error;
       console::write_png(path.string(), console::LcdImage{}, 1, force, error);
       return error;
     },
     "cannot write 'FILE': the file already exists", png_signature},
    // Without a terminal the game cannot start: even forced, the file it
    // would have replaced is left as it was.
    {"gronak --record FILE",
     [](const fs::path& path, bool force) {
       return run_binary(with_force({"--record", path.string()}, force), path.parent_path()).err;
     },
     "gronak: cannot record to 'FILE': the file already exists (--force overwrites it)\n", "mine"},
    {"gronak --replay REC --headless --screenshot FILE",
     [](const fs::path& path, bool force) {
       const BinaryRun run = run_binary(
           with_force({"--replay", recording, "--headless", "--screenshot", path.string()}, force),
           path.parent_path());
       return run.status == 0 ? std::string() : run.err;
     },
     "gronak: cannot write 'FILE': the file already exists (--force overwrites it)\n", png_signature},
};

TEST(ExistingFile, IsKeptUnlessForced) {
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    const fs::path file = scratch_dir() / "taken";
    std::ofstream(file) << "mine";
    std::string refusal = w.refusal;
    refusal.replace(refusal.find("FILE"), 4, file.string());
    EXPECT_EQ(w.write(file, false), refusal);
    EXPECT_EQ(slurp(file), "mine");
    w.write(file, true);
    EXPECT_EQ(slurp(file).substr(0, w.forced.size()), w.forced);
  }
}

// The binary's refusal comes before anything else; a file it made for a
// game that could not start (no terminal) goes away again.
TEST(ExistingFile, ARecordFileMadeForAGameThatCannotStartGoesAway) {
  const fs::path dir = scratch_dir();
  const BinaryRun run = run_binary({"--record", (dir / "new.rec").string()}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(dir / "new.rec"));
}

// The recording played back is never the GIF or the screenshot made of it,
// whatever name reaches it: a slip of the tab key (`--gif game.rec`) was
// refused with a hint to --force, which then replaced the recording by its
// own GIF.
TEST(ExistingFile, TheRecordingPlayedBackIsNeverItsOwnGifOrScreenshot) {
  const fs::path dir = scratch_dir();
  const fs::path rec = dir / "game.rec";
  fs::copy_file(recording, rec);
  fs::create_symlink("game.rec", dir / "link.gif");
  fs::create_hard_link(rec, dir / "hard.png");
  const std::string before = slurp(rec);
  struct Case {
    std::vector<std::string> writes;  // the options that name the output
    fs::path out;
  };
  const Case cases[] = {
      {{"--gif"}, rec},
      {{"--gif"}, dir / "link.gif"},
      {{"--headless", "--screenshot"}, rec},
      {{"--headless", "--screenshot"}, dir / "hard.png"},
  };
  for (const Case& c : cases)
    for (const bool force : {false, true}) {
      std::vector<std::string> args = {"--replay", rec.string()};
      args.insert(args.end(), c.writes.begin(), c.writes.end());
      args.push_back(c.out.string());
      const BinaryRun run = run_binary(with_force(args, force), dir);
      SCOPED_TRACE(c.writes.back() + " " + c.out.string() + (force ? " --force" : ""));
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "gronak: cannot write '" + c.out.string() + "': it is the recording played back\n");
      EXPECT_EQ(slurp(rec), before);
    }
}

}  // namespace
