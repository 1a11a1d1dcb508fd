/*
 * Sets the game up for a test and reads back what came of it, as screen rows, state text, file
 * bytes or a child process's output. Game::SetUp and seed_where install a terminal and a seed in
 * the console, and here() and the row readers then ask console::display(), so an install comes
 * first. Recordings pass through slurp and then parsed, and run_binary collects its output with
 * slurp too.
 */
#include "tests/support.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fight/tuning.h"
#include "shell/trace.h"

namespace testing_support {

void Game::SetUp() {
  fight::restore_program_start();
  console::Settings s;
  s.seed = 12345;
  console::install(term, s);
}

std::uint32_t seed_where(console::Headless& term, const std::function<bool()>& wanted) {
  for (std::uint32_t seed = 1; seed < 50'000'000; ++seed) {
    console::Settings settings;
    settings.seed = seed;
    console::install(term, settings);
    console::randomize();
    if (!wanted()) continue;
    // The trial's randomize() and the draws in `wanted` have used up this install, so the same
    // seed goes in afresh and the caller's randomize() gives those draws again.
    console::install(term, settings);
    return seed;
  }
  ADD_FAILURE() << "no seed gives those draws";
  return 0;
}

std::vector<std::string> rows_of(const console::Display& d) {
  // Rows count from 1 on the screen but from 0 here: element 0 is row 1.
  std::vector<std::string> out;
  for (int y = 1; y <= console::rows; ++y) out.push_back(d.text.row(y));
  return out;
}

// Works only while a test runs, as the name comes from current_test_info(). The process id keeps
// parallel runs apart; a second call in the same test and process empties the folder again.
std::filesystem::path scratch_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    (std::string("gronak-") + info->test_suite_name() + "-" + info->name() + "-" +
                                     std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<console::replay::Event> parsed(const std::string& text) {
  std::string error;
  auto events = console::replay::parse(text, "game.rec", error);
  EXPECT_TRUE(events) << error;
  return events ? *events : std::vector<console::replay::Event>{};
}

std::vector<console::replay::Event> committed(const std::string& name) {
  return parsed(slurp(std::filesystem::path(GRONAK_SOURCE_DIR) / "tests" / "replays" / name));
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  rlimit limit{};
  EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  old_limit_ = limit.rlim_cur;
  old_signal_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
  // Only the soft limit drops; the hard one stays, so the destructor may raise it back without
  // privileges.
  limit.rlim_cur = bytes;
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = old_limit_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, old_signal_);
}

// Arguments and paths go to the shell in single quotes, so they must hold none themselves.
BinaryRun run_binary(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  std::string command = std::string("'") + GRONAK_BINARY + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  const std::filesystem::path out = dir / "stdout", err = dir / "stderr";
  command += " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

std::ostream& operator<<(std::ostream& out, const Point& p) {
  for (const std::string& r : p.rows) out << "|" << r << "|\n";
  return out << p.state;
}

Point here() { return {rows_of(console::display()), shell::trace_state()}; }

std::vector<std::string> Game::screen_rows() const { return rows_of(console::display()); }
std::string Game::row(int y) const { return console::display().text.row(y); }

shell::Session::Options session_options(console::Store* store) {
  shell::Session::Options o;
  o.settings.seed = 7;
  o.store = store;
  return o;
}

}  // namespace testing_support
