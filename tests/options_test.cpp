// The command line: presentation options, and one-line errors for bad ones.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/options.h"

namespace {

std::optional<shell::Options> parse(std::vector<const char*> args, std::string& error) {
  args.insert(args.begin(), "gronak");
  return shell::parse_options(static_cast<int>(args.size()), args.data(), error);
}

TEST(Options, NoOptionPlaysTheGameAsItAlwaysWas) {
  std::string error;
  const auto o = parse({}, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->speed_percent, 100);
  EXPECT_FALSE(o->seed);
  EXPECT_TRUE(o->record_file.empty());
  EXPECT_TRUE(o->replay_file.empty());
}

TEST(Options, GoodValuesAreTaken) {
  std::string error;
  const auto o = parse({"--speed", "0", "--seed", "4294967295"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->speed_percent, 0);
  EXPECT_EQ(*o->seed, 4294967295u);
  const auto r = parse({"--replay", "game.rec", "--headless"}, error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->replay_file, "game.rec");
  EXPECT_TRUE(r->headless);
  const auto shot = parse({"--replay", "g.rec", "--headless", "--screenshot", "s.png", "--force",
                           "--screenshot-scale", "16"},
                          error);
  ASSERT_TRUE(shot) << error;
  EXPECT_EQ(shot->screenshot_file, "s.png");
  EXPECT_EQ(shot->screenshot_scale, 16);
  EXPECT_TRUE(shot->force);
  const auto lang = parse({"--lang", "en"}, error);
  ASSERT_TRUE(lang) << error;
  EXPECT_EQ(lang->language, "en");
  const auto window = parse({"--window", "--replay", "g.rec", "--speed", "50", "--screenshot-scale", "3"}, error);
  ASSERT_TRUE(window) << error;
  EXPECT_TRUE(window->window);
  EXPECT_EQ(window->screenshot_scale, 3);
}

TEST(Options, BadCommandLinesSayWhatIsWrongInOneLine) {
  struct Case {
    std::vector<const char*> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"--speed"}, "--speed needs"},
      {{"--speed", "fast"}, "bad value for --speed"},
      {{"--speed", "-1"}, "bad value for --speed"},
      {{"--speed", "1001"}, "bad value for --speed"},
      {{"--speed", "50x"}, "bad value for --speed"},
      {{"--seed", "4294967296"}, "bad value for --seed"},
      {{"--seed", "-2"}, "bad value for --seed"},
      {{"--turbo"}, "unknown option '--turbo'"},
      {{"--headless"}, "--headless"},
      {{"--force"}, "--force"},
      {{"--record", "a", "--replay", "b"}, "cannot be used together"},
      {{"--replay", "a", "--seed", "3"}, "--seed cannot be used with --replay"},
      {{"--replay", "a", "--screenshot", "s.png"}, "--screenshot takes the last screen"},
      {{"--replay", "a", "--headless", "--screenshot"}, "--screenshot needs"},
      {{"--screenshot-scale", "0"}, "bad value for --screenshot-scale"},
      {{"--screenshot-scale", "17"}, "bad value for --screenshot-scale"},
      {{"--screenshot-scale", "2"}, "--screenshot-scale only applies"},
      {{"--replay", "a", "--screenshot-scale", "2"}, "--screenshot-scale only applies"},
      {{"--window", "--replay", "a", "--headless"}, "--window and --headless"},
      {{"--lang"}, "--lang needs"},
      {{"--lang", "de"}, "bad value for --lang: 'de' (fr or en)"},
      {{"--lang", "en_US"}, "bad value for --lang"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.args, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// What the program itself prints for a bad command line: the fault and a
// pointer to --help, as GNU tools do, and nothing on standard output.
TEST(Options, TheProgramAnswersABadOptionWithTwoLines) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("gronak-options-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto slurp = [](const fs::path& p) {
    std::stringstream s;
    s << std::ifstream(p).rdbuf();
    return s.str();
  };
  const std::string try_help = "Try 'gronak --help' for more information.\n";
  const std::pair<const char*, const char*> cases[] = {
      {"--turbo", "gronak: unknown option '--turbo'\n"},
      {"--speed fast", "gronak: bad value for --speed: 'fast' (a whole number from 0 to 1000)\n"},
      {"--lang de", "gronak: bad value for --lang: 'de' (fr or en)\n"},
  };
  for (const auto& [args, first_line] : cases) {
    const std::string command = std::string("'") + GRONAK_BINARY + "' " + args + " </dev/null >'" +
                                (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << args;
    EXPECT_EQ(WEXITSTATUS(raw), 2) << args;
    EXPECT_EQ(slurp(dir / "err"), first_line + try_help) << args;
    EXPECT_EQ(slurp(dir / "out"), "") << args;
  }
  fs::remove_all(dir);
}

TEST(Options, UsageListsTheOptionsAndTheKeys) {
  const std::string u = shell::usage();
  for (const char* word : {"--speed", "--seed", "--record", "--replay", "--headless", "--window", "--screenshot",
                           "--screenshot-scale", "--lang", "--help", "--version",
                           "CTRL", "OPTN", "VARS", "EXE", "ESC", "F6"})
    EXPECT_NE(u.find(word), std::string::npos) << word;
}

}  // namespace
