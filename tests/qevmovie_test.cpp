// The intro: the logo turning once on the LCD, then "studios" typed under it.
#include "shell/qevmovie/qevmovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless/headless.h"
#include "fight/tuning.h"
#include "tests/support.h"

namespace {

using namespace std::chrono_literals;

// Pixel (X, Y) of a picture as the LCD shows it: bit 7 - X mod 8 of byte
// 1023 - (64 * (X div 8) + Y), the bytes running back from the bottom right.
bool bitmap_pixel(const unsigned char* p, int x, int y) {
  // The bytes run down a column of 8-pixel strips, 64 rows to a strip, before moving on to the
  // next strip. Pixel (10, 3) is in strip 1, so 64 + 3 = 67 puts it in byte 956, and its bit is 7
  // - 2 = 5. Pixel (0, 0) is the top bit of byte 1023, and (127, 63) the lowest bit of byte 0.
  return (p[1023 - (64 * (x / 8) + y)] >> (7 - x % 8) & 1) != 0;
}

// Pixel coordinates, both ends included: a single dark pixel at (4, 50) gives {4, 4, 50, 50}.
struct Extent {
  int left, right, top, bottom;
};

// Where the dark pixels of a picture lie, if it has any; `from_row` skips the
// rows above.
std::optional<Extent> extent(const unsigned char* p, int from_row = 0) {
  std::optional<Extent> e;
  for (int y = from_row; y < console::lcd_height; ++y)
    for (int x = 0; x < console::lcd_width; ++x) {
      if (!bitmap_pixel(p, x, y)) continue;
      // The first dark pixel starts all four edges, so the min and max below never compare against
      // an invented value; with no dark pixel the result stays empty, which callers read as blank.
      if (!e) e = Extent{x, x, y, y};
      e->left = std::min(e->left, x);
      e->right = std::max(e->right, x);
      e->top = std::min(e->top, y);
      e->bottom = std::max(e->bottom, y);
    }
  return e;
}

// The pointers are borrowed from the shell's arrays, 1024 bytes per picture. Tests below index the
// table by position: 0 to 17 are the turning views, 18 to 24 the word pictures, so a new entry or
// another order shifts those ranges.
struct Picture {
  const char* name;
  const unsigned char* bits;
  // For a word picture they take in logo and letters together: 121 on the right is the logo's
  // edge, while the word itself ends at 119.
  int left, right, top, bottom;  // all -1: blank
};

// Every picture in the order it is stored, with the extents it is meant to
// have.
const Picture pictures[] = {
    {"qev0", shell::qev0, 5, 121, 1, 45},       {"qev2", shell::qev2, 15, 124, 1, 47},
    {"qev4", shell::qev4, 26, 121, 1, 48},      {"qev6", shell::qev6, 40, 104, 1, 48},
    {"qev8", shell::qev8, 55, 77, 1, 48},       {"qev9", shell::qev9, -1, -1, -1, -1},
    {"qev11", shell::qev11, 23, 87, 1, 48},     {"qev13", shell::qev13, 6, 101, 1, 48},
    {"qev15", shell::qev15, 3, 112, 1, 47},     {"qev17", shell::qev17, 6, 122, 1, 45},
    {"qev19", shell::qev19, 16, 126, 1, 48},    {"qev21", shell::qev21, 28, 121, 1, 50},
    {"qev23", shell::qev23, 42, 104, 1, 51},    {"qev25", shell::qev25, 56, 79, 1, 51},
    {"qev26", shell::qev26, 48, 71, 1, 51},     {"qev28", shell::qev28, 23, 85, 1, 51},
    {"qev30", shell::qev30, 6, 99, 1, 50},      {"qev32", shell::qev32, 1, 111, 1, 48},
    {"qevs", shell::qevs, 4, 121, 1, 60},       {"qevst", shell::qevst, 4, 121, 1, 60},
    {"qevstu", shell::qevstu, 4, 121, 1, 60},   {"qevstud", shell::qevstud, 4, 121, 1, 60},
    {"qevstudi", shell::qevstudi, 4, 121, 1, 60},
    {"qevstudio", shell::qevstudio, 4, 121, 1, 60},
    {"qevstudios", shell::qevstudios, 4, 121, 1, 60},
};

TEST(LogoPictures, DarkPixelsLieWhereEachViewPutsThem) {
  // The table's edges are approximate: a left edge given as 55 accepts 52 to 58.
  constexpr int slack = 3;
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    const std::optional<Extent> e = extent(p.bits);
    // Blank pictures have no edges to compare, so they leave the loop before `e` is dereferenced.
    if (p.left < 0) {
      EXPECT_FALSE(e) << "should be blank";
      continue;
    }
    ASSERT_TRUE(e) << "is blank";
    EXPECT_NEAR(e->left, p.left, slack);
    EXPECT_NEAR(e->right, p.right, slack);
    EXPECT_NEAR(e->top, p.top, slack);
    EXPECT_NEAR(e->bottom, p.bottom, slack);
  }
}

TEST(LogoPictures, EdgeOnViewIsAllZeroBytes) {
  // ASSERT stops at the first byte that is set, instead of reporting up to 1024 of them.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(shell::qev9[i], 0) << "byte " << i;
}

// Column x of a back view must equal column 127 - x of its front view. So qev0, spanning 5 to 121,
// becomes 6 to 122 in qev17. qev8 and the blank qev9 have no partner here.
TEST(LogoPictures, BackViewsAreTheFrontViewsMirrored) {
  struct Pair {
    const char* name;
    const unsigned char* back;
    const unsigned char* front;
  };
  const Pair pairs[] = {
      {"qev17 of qev0", shell::qev17, shell::qev0},   {"qev11 of qev6", shell::qev11, shell::qev6},
      {"qev13 of qev4", shell::qev13, shell::qev4},   {"qev15 of qev2", shell::qev15, shell::qev2},
      {"qev26 of qev25", shell::qev26, shell::qev25}, {"qev28 of qev23", shell::qev28, shell::qev23},
      {"qev30 of qev21", shell::qev30, shell::qev21}, {"qev32 of qev19", shell::qev32, shell::qev19},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    // Counted over the whole picture, so a mismatch gives one figure rather than a failure per
    // pixel.
    int differences = 0;
    for (int y = 0; y < console::lcd_height; ++y)
      for (int x = 0; x < console::lcd_width; ++x)
        differences += bitmap_pixel(p.back, x, y) != bitmap_pixel(p.front, console::lcd_width - 1 - x, y);
    EXPECT_EQ(differences, 0);
    // A picture equal to its own mirror would pass trivially; the logo is not.
    EXPECT_NE(std::memcmp(p.back, p.front, 1024), 0);
  }
}

TEST(LogoPictures, TurningViewsAreAllDifferent) {
  // Only the 18 turning views are compared, each pair once: 18 * 17 / 2 = 153 comparisons.
  for (int i = 0; i < 18; ++i)
    for (int j = i + 1; j < 18; ++j)
      EXPECT_NE(std::memcmp(pictures[i].bits, pictures[j].bits, 1024), 0)
          << pictures[i].name << " and " << pictures[j].name;
}

// The word pictures keep the front view above row 50 and type one letter
// more each time, to the right of the letters already there.
TEST(LogoPictures, StudiosIsTypedLetterByLetterUnderTheFrontView) {
  // The bare front view stands before the first letter, so "s" is checked as an addition to it in
  // the same way as later letters are to the word so far.
  const unsigned char* before = shell::qev0;
  // Empty on the first round, when there is no earlier letter to be to the right of.
  std::optional<Extent> word_before;
  for (int i = 18; i < 25; ++i) {
    const Picture& p = pictures[i];
    SCOPED_TRACE(p.name);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < console::lcd_width; ++x)
        ASSERT_EQ(bitmap_pixel(p.bits, x, y), bitmap_pixel(shell::qev0, x, y)) << x << "," << y;

    // The box around the pixels this picture has and the previous one lacks, in other words the
    // new letter alone.
    std::optional<Extent> added;
    for (int y = 0; y < console::lcd_height; ++y)
      for (int x = 0; x < console::lcd_width; ++x) {
        const bool was = bitmap_pixel(before, x, y), is = bitmap_pixel(p.bits, x, y);
        ASSERT_FALSE(was && !is) << "pixel " << x << "," << y << " taken away";
        if (is && !was) {
          if (!added) added = Extent{x, x, y, y};
          added->left = std::min(added->left, x);
          added->right = std::max(added->right, x);
          added->top = std::min(added->top, y);
          added->bottom = std::max(added->bottom, y);
        }
      }
    ASSERT_TRUE(added) << "adds no letter";
    // Strictly greater: the new letter may not share a column with the word typed so far.
    if (word_before) {
      EXPECT_GT(added->left, word_before->right) << "letter not to the right";
    }

    // Starting at row 50 leaves the logo out, so these bounds are the word's own.
    const std::optional<Extent> word = extent(p.bits, 50);
    ASSERT_TRUE(word);
    EXPECT_GE(word->left, 4);
    EXPECT_LE(word->right, 119);
    EXPECT_GE(word->top, 50);
    EXPECT_LE(word->bottom, 60);
    // Moved on only after the checks, so the next round compares with this picture.
    before = p.bits;
    word_before = word;
  }
  // After the loop this is the whole word from qevstudios. The bounds inside the loop let a
  // partial word be narrower; the finished one must fill them exactly.
  EXPECT_EQ(word_before->left, 4);
  EXPECT_EQ(word_before->right, 119);
  EXPECT_EQ(word_before->top, 50);
  EXPECT_EQ(word_before->bottom, 60);
}

class Intro : public testing_support::Game {};

// 150 copies for each turning view, 500 for the front held, 250 for each
// letter; one copy lasts 0.8 ms at full speed.
TEST_F(Intro, ShowsEveryPictureInOrderForItsCopies) {
  // Queued beforehand because the intro ends in a key wait, which throws ScriptEnded when the
  // script has no key left.
  term.key('a');
  shell::qevmovie();

  std::vector<console::Headless::Frame> pauses;
  // The closing key wait is a frame too and is left out here.
  for (const auto& f : term.frames())
    if (f.kind == console::Headless::Frame::Pause) pauses.push_back(f);
  std::vector<std::pair<const Picture*, int>> expected;
  for (int i = 0; i < 18; ++i) expected.push_back({&pictures[i], 150});
  // The front view comes back after the full turn and is held longer: 500 * 0.8 ms = 400 ms,
  // against 120 ms for a turning view.
  expected.push_back({&pictures[0], 500});
  for (int i = 18; i < 25; ++i) expected.push_back({&pictures[i], 250});

  // Must be fatal, since the loop indexes both vectors by the same count.
  ASSERT_EQ(pauses.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("pause " + std::to_string(i) + ": " + expected[i].first->name);
    EXPECT_TRUE(pauses[i].display.showing_bitmap);
    EXPECT_EQ(std::memcmp(pauses[i].display.lcd.bytes().data(), expected[i].first->bits, 1024), 0);
    EXPECT_EQ(pauses[i].length, expected[i].second * 800us);
  }
  // 18 * 150 + 500 + 7 * 250 = 4950 copies, or 3.96 s; the total also shows that nothing else, the
  // key wait included, adds time.
  EXPECT_EQ(term.virtual_time(), 4950 * 800us);
}

TEST_F(Intro, KeyPressedDuringTheTurnIsReadOnlyByTheFinalWait) {
  // Two keys are waiting from the start: the first must not cut the animation short, and the
  // second must still be there afterwards.
  term.key(28).key('x');
  shell::qevmovie();

  const auto& frames = term.frames();
  ASSERT_FALSE(frames.empty());
  // All 26 pictures were held before the one and only key wait.
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                          [](const auto& f) { return f.kind == console::Headless::Frame::KeyWait; }),
            1);
  EXPECT_EQ(frames.back().kind, console::Headless::Frame::KeyWait);
  // 18 turning views, the held front view and 7 word pictures make 26 pauses, plus the key wait.
  EXPECT_EQ(frames.size(), 27u);
  EXPECT_EQ(term.keys_left(), 1u) << "reads exactly one key";
}

TEST_F(Intro, LastPictureStaysUpUntilAKeyIsPressed) {
  // With no key scripted, the final wait ends in this exception, and the frame it recorded remains
  // to be examined.
  EXPECT_THROW(shell::qevmovie(), console::ScriptEnded);
  ASSERT_FALSE(term.frames().empty());
  const auto& waiting = term.frames().back();
  EXPECT_EQ(waiting.kind, console::Headless::Frame::KeyWait);
  EXPECT_TRUE(waiting.display.showing_bitmap);
  EXPECT_EQ(std::memcmp(waiting.display.lcd.bytes().data(), shell::qevstudios, 1024), 0);
}

TEST_F(Intro, StartsOnACleanedScreen) {
  // Leaves text behind for the intro to clear; without it the rows would be blank anyway.
  console::printf("Fight !");
  term.key(1);
  shell::qevmovie();
  const auto& first = term.frames().front();
  // The text rows are kept apart from the bitmap, so they can be checked even while a picture is
  // showing.
  for (const std::string& r : testing_support::rows_of(first.display))
    EXPECT_EQ(r, std::string(21, ' '));
}

TEST_F(Intro, LeavesTempAt250WhateverItWas) {
  // `temp` is a global that outlives a call, so the values include zero, a negative, 250 itself
  // and counts the intro uses.
  for (int before : {0, -3, 1, 150, 250, 500, 30000}) {
    SCOPED_TRACE(before);
    fight::temp = before;
    // Frames pile up over calls on the same terminal; without this the second round would count
    // 54.
    term.clear_frames();
    term.key(1);
    shell::qevmovie();
    EXPECT_EQ(fight::temp, 250);
    // The animation sets its own counts, so it plays in full either way.
    EXPECT_EQ(term.frames().size(), 27u);
  }
}

}  // namespace
