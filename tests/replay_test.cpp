// Recorded games: the file format, playing a recording back, and the
// headless trace, in process and through the real binary. (What --record
// writes: recording_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/headless/headless.h"
#include "console/recording/replay.h"
#include "fight/tuning.h"
#include "shell/shell.h"
#include "shell/trace.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
namespace replay = console::replay;
using replay::Event;

// ------------------------------------------------------------------ helpers

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// A tiny game of its own, to test playback without the fight: it seeds, waits
// for a key, polls until a key comes and shows each code it read.
void little_game() {
  console::randomize();
  console::cls();
  console::printf("roll %i", console::random(100));
  const int first = console::waitkey();
  console::gotoxy(1, 2);
  console::printf("first %i", first);
  int polls = 0;
  while (!console::kbhit()) ++polls;
  const int second = console::getch();
  console::gotoxy(1, 3);
  console::printf("polls %i then %i", polls, second);
}

std::string trace_of(const std::string& recording, void (*game)(), replay::Outcome* outcome = nullptr) {
  std::ostringstream out;
  const replay::Outcome o = replay::play_headless(parsed(recording), game, shell::trace_state, out);
  if (outcome) *outcome = o;
  return out.str();
}

std::string blank_rows(int from_row) {
  std::string out;
  for (int y = from_row; y <= 8; ++y) out += "|                     |\n";
  return out;
}

// Where two traces part: the first line that differs, for a short message.
std::string first_difference(const std::string& expected, const std::string& actual) {
  const auto a = lines_of(expected), b = lines_of(actual);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "<end of trace>";
    const std::string y = i < b.size() ? b[i] : "<end of trace>";
    if (x != y) return "line " + std::to_string(i + 1) + ": expected '" + x + "', got '" + y + "'";
  }
  return "";
}

// ------------------------------------------------------------------ parser

TEST(ReplayFormat, ReadsEventsWithTheirLinesSkippingComments) {
  const auto events = parsed(
      "gronak-replay 1\n"
      "# recorded on a rainy day\n"
      "seed 4294967295\n"
      "\n"
      "idle 3\r\n"
      "key 0\n"
      "key 255\n");
  ASSERT_EQ(events.size(), 4u);
  const std::array<std::tuple<Event::Kind, std::uint32_t, int>, 4> expected{{
      {Event::Seed, 4294967295u, 3}, {Event::Idle, 3, 5}, {Event::Key, 0, 6}, {Event::Key, 255, 7}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events[i].kind, std::get<0>(expected[i])) << i;
    EXPECT_EQ(events[i].value, std::get<1>(expected[i])) << i;
    EXPECT_EQ(events[i].line, std::get<2>(expected[i])) << i;
  }
}

TEST(ReplayFormat, AVersusMatchSaysSoFirstAndTellsPlayerTwosKeysApart) {
  const std::string text = "gronak-replay 2\nversus\nkey 120\nseed 9\nidle 6\nkey2 0\nkey2 75\nidle 1\nkey 114\n";
  const auto events = parsed(text);
  struct Want {
    Event::Kind kind;
    std::uint32_t value;
    int player;
  };
  const Want expected[] = {{Event::Versus, 0, 1}, {Event::Key, 120, 1}, {Event::Seed, 9, 1}, {Event::Idle, 6, 1},
                           {Event::Key, 0, 2},    {Event::Key, 75, 2},   {Event::Idle, 1, 1}, {Event::Key, 114, 1}};
  ASSERT_EQ(events.size(), std::size(expected));
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].kind) << i;
    EXPECT_EQ(events[i].value, expected[i].value) << i;
    if (events[i].kind == Event::Key) {
      EXPECT_EQ(events[i].player, expected[i].player) << i;
    }
  }
  EXPECT_TRUE(replay::is_versus(events));
  EXPECT_EQ(replay::text_of(events), text) << "written back as read";
  // Cut at its first key press it is still a versus match; a game against
  // the computer is not one.
  EXPECT_EQ(replay::text_of(replay::cut_at_key(events, 0)), "gronak-replay 2\nversus\n");
  EXPECT_FALSE(replay::is_versus(parsed("gronak-replay 1\nkey 120\n")));
  // Cut short before its versus line, it holds no game at all.
  EXPECT_TRUE(parsed("gronak-replay 2\n# cut short\n").empty());
  EXPECT_EQ(replay::text_of({}), "gronak-replay 1\n");
}

// Some editors on Windows begin a saved text with a byte-order mark.
TEST(ReplayFormat, AByteOrderMarkBeforeTheHeaderIsSkipped) {
  const auto events = parsed("\xEF\xBB\xBFgronak-replay 1\r\nseed 7\r\n");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Event::Seed);
  EXPECT_EQ(events[0].value, 7u);
  EXPECT_EQ(events[0].line, 2);
}

TEST(ReplayFormat, EveryBadLineIsNamedWithItsNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "game.rec:1: empty file, not a GRONAK recording (the first line must be 'gronak-replay 1', or 'gronak-replay 2' for a versus match)"},
      {"gronak-replay 3\nkey 1\n",
       "game.rec:1: not a GRONAK recording (the first line must be 'gronak-replay 1', or 'gronak-replay 2' for a versus match, not 'gronak-replay 3')"},
      // A versus match's recording says so first; player 2's keys are its own.
      {"gronak-replay 2\n# two players\nkey 1\n", "game.rec:3: a versus match's recording says 'versus' first, not 'key 1'"},
      {"gronak-replay 2\nversus\nkey 1\nversus\n", "game.rec:4: 'versus' comes only on the line after 'gronak-replay 2'"},
      {"gronak-replay 1\nversus\n", "game.rec:2: 'versus' comes only on the line after 'gronak-replay 2'"},
      {"gronak-replay 1\nkey2 28\n",
       "game.rec:2: 'key2' is player 2's key, which only a versus match has ('gronak-replay 2')"},
      {"gronak-replay 2\nversus\nkey2 256\n",
       "game.rec:3: '256' is out of range: a key code is a whole number from 0 to 255"},
      {"gronak-replay 2\nversus\nkey3 1\n", "game.rec:3: unknown event 'key3' (seed, idle, key or key2)"},
      {"key 28\n", "game.rec:1: not a GRONAK recording (the first line must be 'gronak-replay 1', or 'gronak-replay 2' for a versus match, not 'key 28')"},
      {"gronak-replay 1\nkey 28\njump 3\n", "game.rec:3: unknown event 'jump' (seed, idle or key)"},
      {"gronak-replay 1\nKEY 28\n", "game.rec:2: unknown event 'KEY' (seed, idle or key)"},
      {"gronak-replay 1\nkey\n", "game.rec:2: 'key' takes exactly one number"},
      {"gronak-replay 1\nkey 1 2\n", "game.rec:2: 'key' takes exactly one number"},
      {"gronak-replay 1\nkey 256\n", "game.rec:2: '256' is out of range: a key code is a whole number from 0 to 255"},
      {"gronak-replay 1\nkey -1\n", "game.rec:2: '-1' is not a number"},
      {"gronak-replay 1\nkey +1\n", "game.rec:2: '+1' is not a number"},
      {"gronak-replay 1\nkey 0x1c\n", "game.rec:2: '0x1c' is not a number"},
      {"gronak-replay 1\n\n\nidle 0\n",
       "game.rec:4: '0' is out of range: an idle count is a whole number from 1 to 4294967295"},
      {"gronak-replay 1\nidle 4294967296\n",
       "game.rec:2: '4294967296' is out of range: an idle count is a whole number from 1 to 4294967295"},
      {"gronak-replay 1\nseed 4294967296\n",
       "game.rec:2: '4294967296' is out of range: a seed is a whole number from 0 to 4294967295"},
      {"gronak-replay 1\nseed 99999999999999999999999\n",
       "game.rec:2: '99999999999999999999999' is out of range: a seed is a whole number from 0 to 4294967295"},
      {"gronak-replay 1\nseed 1.5\n", "game.rec:2: '1.5' is not a number"},
      {"gronak-replay 1\nkey 28\n key\x01 3\n", "game.rec:3: unknown event 'key?' (seed, idle or key)"},
      // A byte-order mark counts only at the very start, and only once.
      {"\xEF\xBB\xBF", "game.rec:1: empty file, not a GRONAK recording (the first line must be 'gronak-replay 1', or 'gronak-replay 2' for a versus match)"},
      {"\xEF\xBB\xBF\xEF\xBB\xBFgronak-replay 1\n",
       "game.rec:1: not a GRONAK recording (the first line must be 'gronak-replay 1', or 'gronak-replay 2' for a versus match, not '???gronak-replay 1')"},
      {"gronak-replay 1\n\xEF\xBB\xBFkey 28\n", "game.rec:2: unknown event '???key' (seed, idle or key)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(replay::parse(c.text, "game.rec", error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// The limit of a recording: 1 MiB.
constexpr std::size_t mib = 1'048'576;

// The largest recording taken in: the header, one seed and a comment that
// pads it to the limit exactly.
std::string recording_of_the_largest_size() {
  const std::string start = "gronak-replay 1\nseed 1\n#";
  return start + std::string(mib - start.size() - 1, 'x') + "\n";
}

TEST(ReplayFormat, NothingLargerThanTheLimitIsTakenIn) {
  const std::string largest = recording_of_the_largest_size();
  ASSERT_EQ(largest.size(), mib);
  EXPECT_EQ(parsed(largest).size(), 1u);
  std::string error;
  EXPECT_FALSE(replay::parse(largest + "\n", "game.rec", error));
  EXPECT_EQ(error, "game.rec: larger than 1 MiB, the limit of a recording");

  const fs::path dir = scratch_dir();
  write_file(dir / "largest.rec", largest);
  write_file(dir / "larger.rec", largest + "idle 1\n");
  EXPECT_TRUE(replay::load((dir / "largest.rec").string(), error)) << error;
  EXPECT_FALSE(replay::load((dir / "larger.rec").string(), error));
  EXPECT_EQ(error, (dir / "larger.rec").string() + ": larger than 1 MiB, the limit of a recording");
}

// A stream that never ends is read only to the limit, and then let go.
TEST(ReplayFormat, EndlessStreamsAreRefusedAtTheLimit) {
  std::string error;
  EXPECT_FALSE(replay::load("/dev/zero", error));
  EXPECT_EQ(error, "/dev/zero: larger than 1 MiB, the limit of a recording");

  const fs::path fifo = scratch_dir() / "endless.rec";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);  // the writer learns of the end by EPIPE
  std::size_t written = 0;
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string start = "gronak-replay 1\n", line = "idle 1\n";
    ssize_t n = ::write(fd, start.data(), start.size());
    while (n > 0) {
      written += static_cast<std::size_t>(n);
      n = ::write(fd, line.data(), line.size());
    }
    ::close(fd);
  });
  EXPECT_FALSE(replay::load(fifo.string(), error));
  writer.join();
  std::signal(SIGPIPE, old_pipe);
  EXPECT_EQ(error, fifo.string() + ": larger than 1 MiB, the limit of a recording");
  EXPECT_GT(written, mib);
}

TEST(ReplayFormat, MissingOrUnreadableFilesAreNamed) {
  const fs::path dir = scratch_dir();
  std::string error;
  EXPECT_FALSE(replay::load((dir / "nowhere.rec").string(), error));
  EXPECT_EQ(error, "cannot read '" + (dir / "nowhere.rec").string() + "': No such file or directory");
  EXPECT_FALSE(replay::load(dir.string(), error));
  EXPECT_EQ(error, "cannot read '" + dir.string() + "': Is a directory");
}

// A file name is a stranger's too (the page passes the name of a file from
// any disk): its control bytes must not break the message's one line or
// reach the terminal, while a name in UTF-8 reads as it is.
TEST(ReplayFormat, AFileNameIsQuotedOnOneLine) {
  std::string error;
  EXPECT_FALSE(replay::parse("junk\n", "bad\nname\x1b[2J.rec", error));
  EXPECT_EQ(error.rfind("bad?name?[2J.rec:1: not a GRONAK recording", 0), 0u) << error;
  EXPECT_FALSE(replay::parse("junk\n", "partie gagnée.rec", error));
  EXPECT_EQ(error.rfind("partie gagnée.rec:1: ", 0), 0u) << error;
  // Bidirectional controls would show "gnp.rec" as "cer.png"; their
  // neighbours (U+2029, U+202F, U+2065, U+206A) are not controls of the kind.
  struct Name {
    const char* name;
    const char* quoted;
  };
  const Name names[] = {
      {"x\u202Egnp.rec", "x?gnp.rec"},    {"\u202A\u202B\u202C\u202D", "????"},
      {"a\u2066b\u2067c\u2068d\u2069", "a?b?c?d?"}, {"\u2029\u202F\u2065\u206A", "\u2029\u202F\u2065\u206A"},
      {"cut\xE2\x80", "cut\xE2\x80"},
  };
  for (const Name& n : names) {
    EXPECT_FALSE(replay::parse("junk\n", n.name, error));
    EXPECT_EQ(error.substr(0, error.find(":1: ")), n.quoted) << n.name;
  }

  const fs::path odd = scratch_dir() / "two\nlines.rec";
  EXPECT_FALSE(replay::load(odd.string(), error));
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_NE(error.find("two?lines.rec"), std::string::npos) << error;
}

// ---------------------------------------------------------------- playback

TEST(ReplayPlayback, TraceShowsTheScreenAtEveryKeyAndTheStateAtTheEnd) {
  fight::restore_program_start();
  replay::Outcome outcome{};
  const std::string trace = trace_of(
      "gronak-replay 1\nseed 7\nkey 0\nkey 72\nidle 2\nkey 65\n", little_game, &outcome);
  EXPECT_EQ(outcome.kind, replay::Outcome::Complete);
  EXPECT_EQ(outcome.status(), 0);
  // Seed 7: the generator's state becomes 7 * 1103515245 + 12345 mod 2^32 =
  // 3429651764, whose bits 16 to 30 are 19564, so random(100) = 19564 * 100 / 32768 = 59.
  const std::string screen1 = "|roll 59              |\n" + blank_rows(2);
  const std::string screen2 = "|roll 59              |\n|first 72             |\n" + blank_rows(3);
  const std::string screen3 =
      "|roll 59              |\n|first 72             |\n|polls 2 then 65      |\n" + blank_rows(4);
  // The little game touches neither fighter: the state is the program's start.
  EXPECT_EQ(trace, "key 1 code 0\n" + screen1 + "key 2 code 72\n" + screen1 + "key 3 code 65\n" + screen2 +
                       "end\n" + screen3 +
                       "level 0 lives 3 temp 150\n"
                       "mon_perso posx 2 param 1 coup_spe 1 health 100 lives 3 puissance 1 type 0 action 0 position 0\n"
                       "ennemi posx 20 param 1 coup_spe 1 health 100 lives 3 puissance 2 type 1 action 0 position 0\n");
}

TEST(ReplayPlayback, EventsThatDoNotFitTheGameStopAtTheirLine) {
  struct Case {
    const char* recording;
    replay::Outcome::Kind kind;
    int line;
  };
  const Case cases[] = {
      {"gronak-replay 1\nkey 5\n", replay::Outcome::OutOfSync, 2},          // a key where a seed is asked
      {"gronak-replay 1\nidle 4\n", replay::Outcome::OutOfSync, 2},         // an idle where a seed is asked
      {"gronak-replay 1\nseed 1\nidle 1\n", replay::Outcome::OutOfSync, 3}, // an idle where a read waits
      {"gronak-replay 1\nseed 1\nseed 2\n", replay::Outcome::OutOfSync, 3}, // a seed where a read waits
      {"gronak-replay 1\nseed 1\nkey 9\nseed 2\n", replay::Outcome::OutOfSync, 4},  // a seed where a key is polled
      {"gronak-replay 1\nseed 1\nkey 9\nidle 3\nkey 8\nkey 7\n", replay::Outcome::OutOfSync, 6},  // left over
      {"gronak-replay 1\n", replay::Outcome::Complete, 0},                   // ends before the first seed
      {"gronak-replay 1\nseed 1\nkey 9\nidle 500\n", replay::Outcome::Complete, 0},  // ends while polling
  };
  for (const Case& c : cases) {
    fight::restore_program_start();
    replay::Outcome outcome{};
    const std::string trace = trace_of(c.recording, little_game, &outcome);
    EXPECT_EQ(outcome.kind, c.kind) << c.recording;
    EXPECT_EQ(outcome.line, c.line) << c.recording;
    EXPECT_EQ(outcome.status(), c.kind == replay::Outcome::Complete ? 0 : 3) << c.recording;
    // Only a playback that reached the end of its file closes the trace.
    EXPECT_EQ(trace.find("end\n") != std::string::npos, c.kind == replay::Outcome::Complete) << trace;
  }
}

TEST(ReplayPlayback, StepLimitStopsAGameThatPollsForever) {
  fight::restore_program_start();
  std::ostringstream out;
  const auto outcome = replay::play_headless(parsed("gronak-replay 1\nseed 1\nkey 9\nidle 4000000000\n"),
                                             little_game, shell::trace_state, out, 10'000);
  EXPECT_EQ(outcome.kind, replay::Outcome::StepLimit);
}

TEST(ReplayTrace, SignsWrittenByNumberAndOtherCodes) {
  console::Display d;
  const int codes[] = {219, 192, 203, 92, 7, 127, 200};
  for (int c : codes) d.text.put(static_cast<unsigned char>(c));
  const std::string trace = replay::trace_screen(d);
  EXPECT_EQ(trace.substr(0, trace.find('\n')), "|\u2588\u00d7\u221a\\???              |");
  EXPECT_EQ(trace.substr(trace.find('\n') + 1), blank_rows(2));
  d.showing_bitmap = true;
  EXPECT_EQ(replay::trace_screen(d), "[lcd]\n");
}

// ------------------------------------------------------ the real binary

TEST(ReplayBinary, BadRecordingsAreRefusedWithStatusTwo) {
  const fs::path dir = scratch_dir();
  write_file(dir / "bad.rec", "gronak-replay 1\nseed 3\nkey 300\n");
  const BinaryRun bad = run_binary({"--replay", (dir / "bad.rec").string(), "--headless"}, dir);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "gronak: " + (dir / "bad.rec").string() +
                         ":3: '300' is out of range: a key code is a whole number from 0 to 255\n");
  EXPECT_EQ(bad.out, "");
  const BinaryRun missing = run_binary({"--replay", (dir / "gone.rec").string(), "--headless"}, dir);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "gronak: cannot read '" + (dir / "gone.rec").string() + "': No such file or directory\n");
}

TEST(ReplayBinary, OutOfSyncStopsWithStatusThree) {
  const fs::path dir = scratch_dir();
  // The intro and the menu only read keys: a seed there does not fit.
  write_file(dir / "odd.rec", "gronak-replay 1\n# a seed where the menu waits for a key\nseed 3\n");
  const BinaryRun run = run_binary({"--replay", (dir / "odd.rec").string(), "--headless"}, dir);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "gronak: replay out of sync at line 3\n");
}

// The committed recordings: each played back headless must give its trace,
// which is in the game's own French whatever the tester's settings say.
TEST(ReplayBinary, CommittedRecordingsGiveTheirTracesTwice) {
  const fs::path dir = scratch_dir();
  const fs::path recordings = fs::path(GRONAK_SOURCE_DIR) / "tests" / "replays";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(recordings))
    if (entry.path().extension() == ".rec") files.push_back(entry.path());
  ASSERT_FALSE(files.empty()) << "no recordings in " << recordings;
  for (const fs::path& rec : files) {
    fs::path expected = rec;
    expected.replace_extension(".trace");
    ASSERT_TRUE(fs::exists(expected)) << expected << " is missing: make replays";
    const BinaryRun first = run_binary({"--replay", rec.string(), "--headless", "--lang", "fr"}, dir);
    const BinaryRun second = run_binary({"--replay", rec.string(), "--headless", "--lang", "fr"}, dir);
    EXPECT_EQ(first.status, 0) << rec << "\n" << first.err;
    EXPECT_EQ(first_difference(slurp(expected), first.out), "")
        << rec << " changed its trace; if you meant it: make replays";
    EXPECT_EQ(first_difference(first.out, second.out), "") << rec << " played twice";
  }
}

}  // namespace
