// Shared test fixture: a fresh game on the headless front end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless/headless.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "shell/session.h"

namespace testing_support {

// Every test starts from the program's start-up state on a headless front
// end with pacing at 100 % (virtual, so free) and a fixed seed.
class Game : public ::testing::Test {
 protected:
  void SetUp() override;
  console::Headless term;

  // The text screen as the player sees it now, row by row.
  std::vector<std::string> screen_rows() const;
  std::string row(int y) const;
};

// Finds the first seed from which the generator's draws, after a
// randomize(), are ones that `wanted` accepts (it draws with console::random
// itself), and installs the console on `term` with that seed as the next one
// randomize() takes.
std::uint32_t seed_where(console::Headless& term, const std::function<bool()>& wanted);

// Rows of a display's text screen.
std::vector<std::string> rows_of(const console::Display& d);

// What the game stands at: its screen and every field of its state.
struct Point {
  std::vector<std::string> rows;
  std::string state;
  bool operator==(const Point&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Point& p);
// Where the game stands now.
Point here();

// A fresh, empty folder for the running test's files, named after it.
std::filesystem::path scratch_dir();
// A file's bytes.
std::string slurp(const std::filesystem::path& p);
// The events of a recording's text, which must parse.
std::vector<console::replay::Event> parsed(const std::string& text);

// A session's options as the tests take them: seeded with 7, kept in `store`.
shell::Session::Options session_options(console::Store* store);

// A committed recording of tests/replays, parsed.
std::vector<console::replay::Event> committed(const std::string& name);

// Sets the file size limit for the life of the object: a write past it is
// cut short as on a full disk (EFBIG instead of ENOSPC).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long old_limit_;
  void (*old_signal_)(int);
};

// What the real binary did: its exit status (-1 for a death by signal) and
// what it wrote.
struct BinaryRun {
  int status;
  std::string out;
  std::string err;
};
// Runs the real binary with `args`, standard input from /dev/null, its
// output kept in files in `dir`.
BinaryRun run_binary(const std::vector<std::string>& args, const std::filesystem::path& dir);

}  // namespace testing_support
