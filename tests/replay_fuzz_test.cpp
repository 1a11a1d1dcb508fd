// Random and damaged recordings: the parser answers every one with events or
// one line naming the file and a line, and a damaged game plays back to an
// end, never a crash or a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/replay.h"
#include "fight/tuning.h"
#include "shell/shell.h"
#include "shell/trace.h"

namespace {

namespace fs = std::filesystem;
namespace replay = console::replay;
using Clock = std::chrono::steady_clock;

// Each fuzz case stops at whichever comes first.
constexpr auto time_budget = std::chrono::seconds(2);
constexpr int parse_rounds = 200'000;
constexpr int playback_rounds = 400;
// Passed to play_headless as its step limit. A damaged idle count can be as large as 4294967295,
// and without a limit a single round could outlast the time budget, which is only checked between
// rounds.
constexpr long long playback_steps = 200'000;

// Pieces of valid recordings mixed with values on either side of a limit: 255 and 256 for a key
// code, 4294967295 and 4294967296 for a 32-bit number, and signed numbers, which the format
// refuses.
const char* const words[] = {"gronak-replay", "1", "seed", "idle", "key", "#", " ", "\t", "\n", "\r\n",
                             "0", "255", "256", "4294967295", "4294967296", "-1", "+3", "28", "72", "x"};

// Joins 0 to 30 pieces, about a third of them single random bytes, zero bytes included. The result
// can be empty, which is a case the parser must answer too.
std::string random_text(std::mt19937& rng) {
  std::string s;
  const int parts = std::uniform_int_distribution<int>(0, 30)(rng);
  for (int i = 0; i < parts; ++i) {
    if (rng() % 3 == 0)
      s += static_cast<char>(rng() % 256);
    else
      s += words[rng() % std::size(words)];
  }
  return s;
}

// A final newline adds no empty line, and a last line without one is still returned. Carriage
// returns stay in the lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// One random change: a byte, a line dropped, doubled or swapped, a number
// replaced, or a random line put in.
std::string mutated(const std::string& base, std::mt19937& rng) {
  std::vector<std::string> lines = lines_of(base);
  // Keeps the modulo below from dividing by zero; earlier changes can have removed the last line.
  if (lines.empty()) return random_text(rng);
  const std::size_t at = rng() % lines.size();
  switch (rng() % 6) {
    case 0: {
      std::string& l = lines[at];
      // The new byte may itself be a newline, in which case the line becomes two once the text is
      // joined again.
      if (!l.empty()) l[rng() % l.size()] = static_cast<char>(rng() % 256);
      break;
    }
    case 1: lines.erase(lines.begin() + static_cast<long>(at)); break;
    case 2: lines.insert(lines.begin() + static_cast<long>(at), lines[at]); break;
    case 3: std::swap(lines[at], lines[rng() % lines.size()]); break;
    // Numbers run from 0 to 299, so both acceptable and refused lines come up: idle 0 is too
    // small, and key 256 and above are too large.
    case 4: {
      const char* kinds[] = {"seed ", "idle ", "key "};
      lines[at] = std::string(kinds[rng() % 3]) + std::to_string(rng() % 300);
      break;
    }
    default: lines.insert(lines.begin() + static_cast<long>(at), random_text(rng)); break;
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// A short game through the menus and into a bout, as a base to damage.
const char* const sample =
    "gronak-replay 1\n"
    "key 0\nkey 80\nkey 0\nkey 72\nkey 28\n"  // the menu: down, up, Fight !
    "key 28\nseed 1234\n"                     // the level screen
    "idle 40\nkey 0\nkey 77\nidle 5\nkey 58\nidle 30\nkey 64\nkey 5\nidle 20\nkey 1\n"
    "key 28\nkey 1\nkey 9\n";

// The built-in sample always comes first, so the list is never empty and callers may take a
// remainder by its size. Directory order is unspecified, so the same seed can pick different
// recordings on another machine.
std::vector<std::string> bases() {
  std::vector<std::string> out{sample};
  const fs::path dir = fs::path(GRONAK_SOURCE_DIR) / "tests" / "replays";
  if (fs::exists(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".rec") {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        out.push_back(s.str());
      }
  return out;
}

TEST(ReplayFuzz, ParserAnswersEveryFileWithEventsOrOneLineNamingTheLine) {
  std::mt19937 rng(20240611);
  const auto base = bases();
  const auto stop = Clock::now() + time_budget;
  for (int round = 0; round < parse_rounds && Clock::now() < stop; ++round) {
    const std::string text = round % 2 ? random_text(rng) : mutated(base[rng() % base.size()], rng);
    std::string error;
    const auto events = replay::parse(text, "fuzz.rec", error);
    if (events) {
      for (const replay::Event& e : *events) {
        ASSERT_GE(e.line, 2) << text;
        if (e.kind == replay::Event::Key) {
          ASSERT_LE(e.value, 255u) << text;
        }
        if (e.kind == replay::Event::Idle) {
          ASSERT_GE(e.value, 1u) << text;
        }
      }
      continue;
    }
    ASSERT_EQ(error.rfind("fuzz.rec:", 0), 0u) << error;
    ASSERT_EQ(error.find('\n'), std::string::npos) << error;
    // The prefix "fuzz.rec:" is 9 characters long, and stoi stops at the colon after the line
    // number.
    const int line = std::stoi(error.substr(9));
    const auto newlines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    ASSERT_GE(line, 1) << error;
    ASSERT_LE(line, newlines + 1) << error;
  }
}

TEST(ReplayFuzz, DamagedGamesPlayBackToAnEnd) {
  std::mt19937 rng(424242);
  const auto base = bases();
  const auto stop = Clock::now() + time_budget;
  for (int round = 0; round < playback_rounds && Clock::now() < stop; ++round) {
    std::string text = base[rng() % base.size()];
    // One to four changes, each applied to the result of the one before, so damage can pile up on
    // the same line.
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < changes; ++i) text = mutated(text, rng);
    std::string error;
    auto events = replay::parse(text, "fuzz.rec", error);
    if (!events) continue;
    fight::restore_program_start();
    std::ostringstream trace;
    const replay::Outcome outcome =
        replay::play_headless(*events, shell::main, shell::trace_state, trace, playback_steps);
    // Reaching the step limit is an accepted end as well and has nothing further to check. The
    // other two outcomes must name a line after the header or have closed the trace.
    if (outcome.kind == replay::Outcome::OutOfSync) {
      ASSERT_GE(outcome.line, 2) << text;
    }
    if (outcome.kind == replay::Outcome::Complete) {
      ASSERT_NE(trace.str().find("end\n"), std::string::npos) << text;
    }
  }
}

}  // namespace
