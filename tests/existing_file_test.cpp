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
#include "console/png.h"
#include "console/state_store.h"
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
    // Without a terminal a forced --record still writes its first line: the
    // game cannot start, and the file stays as forced.
    {"gronak --record FILE",
     [](const fs::path& path, bool force) {
       return run_binary(with_force({"--record", path.string()}, force), path.parent_path()).err;
     },
     "gronak: cannot record to 'FILE': the file already exists (--force overwrites it)\n", "gronak-replay 1\n"},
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

}  // namespace
