// The command line: presentation options, and one-line errors for bad ones.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/options.h"
#include "tests/support.h"

namespace {

// Feeds command lines to shell::parse_options and checks both outcomes: the Options that come
// back, or an empty optional with a one-line message in error. The tests go through parse, which
// puts a program name in front as a real argv has; the exception is the one that runs the built
// program to check its exit status and output. Most tests are tables, one row a command line, with
// a fresh error string for each row where the message matters. Accepted limits in one table meet
// the refused values just past them in another, so a changed range has to be changed in both.
std::optional<shell::Options> parse(std::vector<const char*> args, std::string& error) {
  // args is a copy, so the insert does not reach the caller's table: c.args[0] and args.back() in
  // the failure messages still name options. No null pointer follows the last argument here, so
  // the count is the parser's only bound.
  args.insert(args.begin(), "gronak");
  return shell::parse_options(static_cast<int>(args.size()), args.data(), error);
}

TEST(Options, NoOptionPlaysTheGameAsItAlwaysWas) {
  std::string error;
  const auto o = parse({}, error);
  // ASSERT rather than EXPECT, because the lines below dereference the optional, which must not
  // happen when parsing failed.
  ASSERT_TRUE(o);
  EXPECT_EQ(o->speed_percent, 100);
  // The seed is itself optional, so a seed not given stays distinct from any number, 0 included.
  EXPECT_FALSE(o->seed);
  EXPECT_TRUE(o->record_file.empty());
  EXPECT_TRUE(o->replay_file.empty());
  EXPECT_FALSE(o->versus);
}

TEST(Options, GoodValuesAreTaken) {
  std::string error;
  const auto o = parse({"--speed", "0", "--seed", "4294967295"}, error);
  ASSERT_TRUE(o) << error;
  // 0 is the low end of the range and a value of its own: it must not be mistaken for "not given",
  // which yields 100.
  EXPECT_EQ(o->speed_percent, 0);
  // 4294967295 is 2^32 - 1, the largest seed a 32-bit unsigned number holds; the table of bad
  // command lines has 4294967296 refused.
  EXPECT_EQ(*o->seed, 4294967295u);
  const auto r = parse({"--replay", "game.rec", "--headless"}, error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->replay_file, "game.rec");
  EXPECT_TRUE(r->headless);
  // --screenshot is accepted here because --replay and --headless are both present. 16 is the
  // largest scale; 17 is refused further down.
  const auto shot = parse({"--replay", "g.rec", "--headless", "--screenshot", "s.png", "--force",
                           "--screenshot-scale", "16"},
                          error);
  ASSERT_TRUE(shot) << error;
  EXPECT_EQ(shot->screenshot_file, "s.png");
  EXPECT_EQ(shot->screenshot_scale, 16);
  EXPECT_TRUE(shot->force);
  // A language in any case, or a locale's name of one, and in the '=' form
  // as every option with a value.
  const std::pair<std::vector<const char*>, const char*> languages[] = {
      {{"--lang", "en"}, "en"},        {{"--lang=en"}, "en"},        {{"--lang", "EN"}, "en"},
      {{"--lang", "en_US"}, "en"},     {{"--lang=en_GB.UTF-8"}, "en"}, {{"--lang", "fr_FR@euro"}, "fr"},
      {{"--lang", "Fr-CA"}, "fr"},
  };
  // Each row pairs the arguments with the language stored. Case is folded and whatever follows '_'
  // or '-' is dropped, so "Fr-CA" gives "fr" and "en_GB.UTF-8" gives "en".
  for (const auto& [args, language] : languages) {
    const auto lang = parse(args, error);
    ASSERT_TRUE(lang) << args.back() << ": " << error;
    EXPECT_EQ(lang->language, language) << args.back();
  }
  // The option's name ends at the first '=' and the rest is the value, further '=' signs included:
  // "--record=a=b.rec" names the file "a=b.rec".
  const auto equals = parse({"--speed=50", "--seed=7", "--record=a=b.rec", "--continue=k.rec"}, error);
  ASSERT_TRUE(equals) << error;
  EXPECT_EQ(equals->speed_percent, 50);
  EXPECT_EQ(*equals->seed, 7u);
  EXPECT_EQ(equals->record_file, "a=b.rec");
  EXPECT_EQ(equals->continue_file, "k.rec");
  // No --screenshot or --gif here: --window is enough to make --screenshot-scale apply. With
  // --replay alone the same option is refused.
  const auto window = parse({"--window", "--replay", "g.rec", "--speed", "50", "--screenshot-scale", "3"}, error);
  ASSERT_TRUE(window) << error;
  EXPECT_TRUE(window->window);
  EXPECT_EQ(window->screenshot_scale, 3);
  EXPECT_EQ(window->gif_scale, 3) << "F9's GIFs take the scale too";
  // A GIF: 2 x 2 pixels an LCD pixel unless told, cut or whole.
  const auto gif = parse({"--replay", "g.rec", "--gif", "g.gif"}, error);
  ASSERT_TRUE(gif) << error;
  EXPECT_EQ(gif->gif_file, "g.gif");
  EXPECT_EQ(gif->gif_scale, 2);
  // One option sets both scales, but their defaults differ: without it a screenshot stays at 1
  // while a GIF gets 2.
  EXPECT_EQ(gif->screenshot_scale, 1);
  // Both ends are optionals, and empty means that the GIF is not cut on that side.
  EXPECT_FALSE(gif->gif_from || gif->gif_to);
  // Equal ends are a valid cut: 7 to 7 passes, and only a start after the end, such as 9 to 3, is
  // refused. --headless is allowed beside --gif, unlike --window.
  const auto cut = parse({"--replay", "g.rec", "--gif", "g.gif", "--gif-from", "7", "--gif-to", "7", "--force",
                          "--screenshot-scale", "4", "--headless"},
                         error);
  ASSERT_TRUE(cut) << error;
  EXPECT_EQ(*cut->gif_from, 7);
  EXPECT_EQ(*cut->gif_to, 7);
  EXPECT_EQ(cut->gif_scale, 4);
  EXPECT_TRUE(cut->force && cut->headless);
  // --continue comes last, with no argument to take as its file, and must still set continue_game.
  // --versus goes with a new recording or a continued game, but not with --replay.
  const auto versus = parse({"--window", "--versus", "--record", "m.rec", "--continue"}, error);
  ASSERT_TRUE(versus) << error;
  EXPECT_TRUE(versus->versus);
  EXPECT_TRUE(versus->continue_game);
}

TEST(Options, ANetworkMatchIsHostedOrJoined) {
  struct Case {
    std::vector<const char*> args;
    shell::NetOptions::Role role;
    std::string host;
    std::uint16_t port;  // 0: the default
    // Empty when --input-delay is not given. The whole optional is compared, so an explicit 0 and
    // an absent delay are different results.
    std::optional<int> delay;
  };
  // --host takes its port only if one follows: before "--input-delay" or "--seed" it keeps port 0
  // and the next option is still parsed. The row with --seed and --speed holds for the host only,
  // since a joining player is refused both. The ports 1 and the delays 0 and 8 are the accepted
  // limits.
  const Case cases[] = {
      {{"--host"}, shell::NetOptions::host, "", 0, {}},
      {{"--host", "5000"}, shell::NetOptions::host, "", 5000, {}},
      {{"--host=5001", "--window"}, shell::NetOptions::host, "", 5001, {}},
      {{"--host", "--input-delay", "0"}, shell::NetOptions::host, "", 0, 0},
      {{"--host", "--seed", "7", "--speed", "50", "--record", "m.rec"}, shell::NetOptions::host, "", 0, {}},
      {{"--join", "127.0.0.1"}, shell::NetOptions::join, "127.0.0.1", 0, {}},
      {{"--join", "game.example.org:6000", "--input-delay=8"}, shell::NetOptions::join, "game.example.org", 6000, 8},
      {{"--join=192.0.2.7:1"}, shell::NetOptions::join, "192.0.2.7", 1, {}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto o = parse(c.args, error);
    ASSERT_TRUE(o) << c.args[0] << ": " << error;
    EXPECT_EQ(o->net.role, c.role) << c.args[0];
    EXPECT_EQ(o->net.address, c.host) << c.args[0];
    EXPECT_EQ(o->net.port, c.port) << c.args[0];
    EXPECT_EQ(o->net.input_delay, c.delay) << c.args[0];
  }
  std::string error;
  // With neither --host nor --join the role is none, which is how a local game is told from a
  // network match.
  EXPECT_EQ(parse({}, error)->net.role, shell::NetOptions::none);
}

TEST(Options, BadCommandLinesSayWhatIsWrongInOneLine) {
  struct Case {
    std::vector<const char*> args;
    // A fragment that the message must contain, not the whole of it, so the wording around it can
    // change without touching the table.
    const char* says;
  };
  // Rows cover single values first, then combinations. A dash does not always make an option: "-1"
  // after --speed or --host is read as the value and reported as a bad one, while "--join" after
  // --host is an option and brings the complaint about using both. Pairs that exclude each other
  // are refused in either order, as the --continue and --replay rows show.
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
      {{"--host", "0"}, "bad value for --host: '0' (a port"},
      {{"--host=65536"}, "bad value for --host"},
      {{"--host", "port"}, "bad value for --host"},
      {{"--host="}, "bad value for --host: ''"},
      {{"--join"}, "--join needs HOST"},
      {{"--join", ""}, "no host"},
      {{"--join", ":5000"}, "no host"},
      {{"--join", "example.org:"}, "HOST:PORT"},
      {{"--join", "example.org:99999"}, "HOST:PORT"},
      {{"--join", "::1"}, "IPv6"},
      {{"--join", "[::1]:5000"}, "IPv6"},
      {{"--join", "a b"}, "a host name or an IPv4 address"},
      {{"--host", "--join", "127.0.0.1"}, "--host and --join cannot be used together"},
      {{"--input-delay", "2"}, "--input-delay only applies to a network match"},
      {{"--host", "--input-delay", "9"}, "bad value for --input-delay"},
      {{"--host", "--input-delay", "-1"}, "bad value for --input-delay"},
      {{"--host", "--replay", "a"}, "--host and --replay"},
      {{"--join", "h", "--continue"}, "--join and --continue"},
      {{"--join", "h", "--seed", "4"}, "the host chooses the seed"},
      {{"--join", "h", "--speed", "50"}, "the host sets the pace"},
      {{"--host", "--speed", "0"}, "--speed 0 cannot be used in a network match"},
      {{"--lang"}, "--lang needs"},
      {{"--lang", "de"}, "bad value for --lang: 'de' (fr or en)"},
      {{"--lang", "de_DE"}, "bad value for --lang: 'de_DE' (fr or en)"},
      {{"--lang", "_en"}, "bad value for --lang"},
      {{"--lang="}, "bad value for --lang: ''"},
      {{"--host", "-1"}, "bad value for --host: '-1' (a port, a whole number from 1 to 65535)"},
      {{"--host", "-70000"}, "bad value for --host: '-70000' (a port"},
      {{"--versus=1"}, "option --versus takes no value: '--versus=1'"},
      {{"--speed=fast"}, "bad value for --speed: 'fast'"},
      {{"--continue="}, "bad value for --continue: ''"},
      // A playback is taken over with t, never continued.
      {{"--continue", "--replay", "a"}, "--continue and --replay cannot be used together (t takes over a playback)"},
      {{"--replay", "a", "--continue"}, "--continue and --replay cannot be used together"},
      {{"--continue", "kept.rec", "--replay", "a"}, "--continue and --replay cannot be used together"},
      {{"--continue", "a.rec", "b.rec"}, "unknown option 'b.rec'"},
      {{"--continue", "--headless"}, "--headless only plays back a recording"},
      {{"--gif", "g.gif"}, "--gif makes a GIF of a recording"},
      {{"--replay", "a", "--gif"}, "--gif needs"},
      {{"--replay", "a", "--gif", "g.gif", "--window"}, "--gif writes the GIF without showing anything"},
      {{"--replay", "a", "--gif", "g.gif", "--speed", "50"}, "--speed cannot be used with --gif"},
      {{"--replay", "a", "--gif-from", "3"}, "--gif-from and --gif-to cut a GIF"},
      {{"--replay", "a", "--gif", "g.gif", "--gif-from", "0"}, "bad value for --gif-from"},
      {{"--replay", "a", "--gif", "g.gif", "--gif-to", "x"}, "bad value for --gif-to"},
      {{"--replay", "a", "--gif", "g.gif", "--gif-from", "9", "--gif-to", "3"}, "--gif-from 9 comes after --gif-to 3"},
      {{"--versus", "--replay", "a"}, "--versus cannot be used with --replay"},
      // An empty name (a variable of a script left unset) names no file: it
      // was taken as no option at all, and --gif "" played in the terminal.
      {{"--replay", "a", "--gif", ""}, "bad value for --gif: '' (a file name)"},
      {{"--replay", "a", "--headless", "--screenshot", ""}, "bad value for --screenshot: '' (a file name)"},
      {{"--record", ""}, "bad value for --record: '' (a file name)"},
      {{"--replay", "", "--headless"}, "bad value for --replay: '' (a file name)"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that text left by one row cannot satisfy the search in the next.
    std::string error;
    EXPECT_FALSE(parse(c.args, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // The message carries no newline, not even at its end; in the program's own output the line
    // has a "gronak: " prefix and its newline.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// --continue's file is optional: the next argument, unless it is an option.
TEST(Options, ContinueTakesTheNextArgumentAsItsFileUnlessItIsAnOption) {
  struct Case {
    std::vector<const char*> args;
    const char* file;    // continue_file: "" for the kept game
    const char* record;  // record_file
    int speed;
  };
  // The first character decides: an argument starting with '-' is left to be parsed as an option,
  // so "--continue --speed 50" has no file and a speed of 50. A file whose name starts with a dash
  // therefore needs a path in front, as in "./-odd.rec".
  const Case cases[] = {
      {{"--continue"}, "", "", 100},
      {{"--continue", "game.rec"}, "game.rec", "", 100},
      {{"--continue", "--speed", "50"}, "", "", 50},
      {{"--speed", "50", "--continue"}, "", "", 50},
      {{"--continue", "./-odd.rec"}, "./-odd.rec", "", 100},
      {{"--continue", "--record", "out.rec"}, "", "out.rec", 100},
      {{"--continue", "in.rec", "--record", "out.rec"}, "in.rec", "out.rec", 100},
      {{"--window", "--continue"}, "", "", 100},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto o = parse(c.args, error);
    // Most rows begin with --continue, so the number of arguments helps tell which one failed.
    ASSERT_TRUE(o) << c.args.size() << " arguments: " << error;
    EXPECT_TRUE(o->continue_game) << c.args[0];
    EXPECT_EQ(o->continue_file, c.file) << c.args[0];
    EXPECT_EQ(o->record_file, c.record) << c.args[0];
    EXPECT_EQ(o->speed_percent, c.speed) << c.args[0];
  }
  std::string error;
  // continue_file is empty both for a bare --continue and for no --continue at all; only
  // continue_game separates the two.
  EXPECT_FALSE(parse({}, error)->continue_game);
}

// What the program itself prints for a bad command line: the fault and a
// pointer to --help, as GNU tools do, and nothing on standard output.
TEST(Options, TheProgramAnswersABadOptionWithTwoLines) {
  const std::string try_help = "Try 'gronak --help' for more information.\n";
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--turbo"}, "gronak: unknown option '--turbo'\n"},
      {{"--speed", "fast"}, "gronak: bad value for --speed: 'fast' (a whole number from 0 to 1000)\n"},
      {{"--lang", "de"}, "gronak: bad value for --lang: 'de' (fr or en)\n"},
  };
  // The arguments go without a program name here, unlike those parse hands over, and the full text
  // of standard error is compared, so an extra line fails the test.
  for (const auto& [args, first_line] : cases) {
    const testing_support::BinaryRun run = testing_support::run_binary(args, testing_support::scratch_dir());
    // A bad command line must end with status 2, which lets a script tell it from success.
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, first_line + try_help) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
  }
}

TEST(Options, UsageListsTheOptionsAndTheKeys) {
  const std::string u = shell::usage();
  // Each word is searched for anywhere in the text, so the layout and order of the help are free.
  // The spelling is not: "--host [PORT]" must show its value as optional, and the default port
  // must be given as a number.
  for (const char* word : {"--speed", "--seed", "--record", "--replay", "--headless", "--window", "--screenshot",
                           "--screenshot-scale", "--lang", "--help", "--version", "--host [PORT]", "--join HOST[:PORT]",
                           "--input-delay N", "default 47662", "--versus",
                           "CTRL", "OPTN", "VARS", "EXE", "ESC", "F6", "P2=0 j/l/arrows:<-/-> i:CTRL o:OPTN k:VARS u:^", "player 2's in a versus match"})
    EXPECT_NE(u.find(word), std::string::npos) << word;
}

}  // namespace
