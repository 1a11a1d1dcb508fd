// The console's rules, as the screens of the game rely on them.
#include <gtest/gtest.h>

#include <array>

#include "console/console.h"
#include "console/headless/headless.h"
#include "tests/support.h"

namespace {

using namespace std::chrono_literals;
using console::Headless;
using testing_support::Game;

// Adds nothing to Game, which supplies `term` and row(); it gives these tests a suite name of
// their own.
class Console : public Game {};

// Exactly one screen width, so writing it from column 1 also wraps the cursor to column 1 of the
// next row.
const char* const full_row = "abcdefghijklmnopqrstu";  // 21 characters

// A text of 21 characters needs no newline: filling column 21 moves the cursor on by itself. Seven
// rows are written, not eight, because the eighth would scroll the first one away.
TEST_F(Console, TextsOfTwentyOneCharactersFillOneRowEach) {
  console::cls();
  const char* rows[] = {"111111111111111111111", "222222222222222222222", "333333333333333333333",
                        "444444444444444444444", "555555555555555555555", "666666666666666666666",
                        "777777777777777777777"};
  for (const char* r : rows) console::printf(r);
  for (int y = 1; y <= 7; ++y) EXPECT_EQ(row(y), rows[y - 1]);
  EXPECT_EQ(row(8), std::string(21, ' '));
  EXPECT_EQ(console::display().text.cursor_x(), 1);
  EXPECT_EQ(console::display().text.cursor_y(), 8);
}

TEST_F(Console, NewlineOnTheLastRowScrollsTheScreenUp) {
  console::cls();
  for (int y = 1; y <= 8; ++y) {
    console::gotoxy(1, y);
    console::printf("row %i", y);
  }
  // The cursor stands just after "row 8", in column 6. The newline takes it back to column 1, and
  // having no row 9 to go to, it moves the rows up one and leaves row 8 blank.
  console::printf("\n");
  EXPECT_EQ(row(1), "row 2                ");
  EXPECT_EQ(row(7), "row 8                ");
  EXPECT_EQ(row(8), std::string(21, ' '));
  EXPECT_EQ(console::display().text.cursor_x(), 1);
  EXPECT_EQ(console::display().text.cursor_y(), 8);
}

TEST_F(Console, WritingTheLastCellWrapsAndScrolls) {
  console::cls();
  console::locate(1, 1, "top");
  // Filling the bottom right cell scrolls at once, without waiting for another character. The text
  // is therefore found on row 7, "top" has left the screen, and row 1 holds what was the blank row
  // 2.
  console::locate(1, 8, full_row);
  EXPECT_EQ(row(7), full_row);
  EXPECT_EQ(row(8), std::string(21, ' '));
  EXPECT_EQ(row(1), std::string(21, ' '));
}

TEST_F(Console, CursorPlacedOutsideTheScreenStaysWhereItWas) {
  console::gotoxy(5, 3);
  // One bad coordinate cancels the whole move: {22, 1} has a valid row, yet the cursor does not go
  // to row 1. Since no case moves it, each one starts again from (5, 3).
  for (auto [x, y] : std::array<std::pair<int, int>, 5>{{{22, 1}, {1, 9}, {0, 1}, {1, 0}, {-3, -3}}}) {
    console::gotoxy(x, y);
    EXPECT_EQ(console::display().text.cursor_x(), 5) << x << "," << y;
    EXPECT_EQ(console::display().text.cursor_y(), 3) << x << "," << y;
  }
  console::locate(30, 2, "X");  // the text still goes where the cursor is
  EXPECT_EQ(row(3), "    X                ");
}

TEST_F(Console, ClearRoundBlanksTheArenaOnly) {
  console::cls();
  for (int y = 1; y <= 7; ++y) console::locate(1, y, full_row);
  console::locate(1, 8, "row eight");  // a full row 8 would scroll the screen
  // The health line, the rows around the arena and the last row must survive, so a redraw of rows
  // 3 to 6 need not write them again. The cursor ends where blanking row 6 to its last column
  // would leave it, at (1, 7).
  console::clear_round();
  EXPECT_EQ(row(1), full_row);
  EXPECT_EQ(row(2), full_row);
  for (int y = 3; y <= 6; ++y) EXPECT_EQ(row(y), std::string(21, ' ')) << y;
  EXPECT_EQ(row(7), full_row);
  EXPECT_EQ(row(8), "row eight            ");
  EXPECT_EQ(console::display().text.cursor_x(), 1);
  EXPECT_EQ(console::display().text.cursor_y(), 7);
}

TEST_F(Console, LocateOfABlankRowLeavesTheCursorOnTheNextRow) {
  // Code that blanks a row this way must place the cursor again before writing on that same row.
  console::locate(1, 3, "                     ");
  EXPECT_EQ(console::display().text.cursor_x(), 1);
  EXPECT_EQ(console::display().text.cursor_y(), 4);
}

TEST_F(Console, ClsClearsAndHomesTheCursor) {
  console::locate(7, 5, "x");
  console::cls();
  // A newly made Headless serves as the reference for an empty screen.
  EXPECT_EQ(console::display().text.dump(), Headless().shown_text());
  EXPECT_EQ(console::display().text.cursor_x(), 1);
  EXPECT_EQ(console::display().text.cursor_y(), 1);
}

TEST_F(Console, PrintfFormatsWhatTheScreensUse) {
  struct Case {
    const char* format;
    int value;
    const char* shown;
  };
  // Each text stays under 21 characters, so nothing wraps and the cursor must stand one column
  // past the text: "***** Level 7 *****" has 19, which puts it in column 20. A width counts the
  // sign, and zeros go after it: -5 under "%03i" gives "-05".
  const Case cases[] = {
      {"***** Level %i *****", 7, "***** Level 7 *****"},
      {"%i", -3, "-3"},
      {"%i", 100, "100"},
      {"[%3i]", 5, "[  5]"},
      {"[%-3i]", 5, "[5  ]"},
      {"[%03i]", -5, "[-05]"},
      {"100%% %d", 2, "100% 2"},
      {"%c!", 'A', "A!"},
  };
  for (const Case& c : cases) {
    console::cls();
    console::printf(c.format, c.value);
    EXPECT_EQ(row(1).substr(0, std::string(c.shown).size()), c.shown) << c.format;
    EXPECT_EQ(console::display().text.cursor_x(), 1 + static_cast<int>(std::string(c.shown).size()))
        << c.format;
  }
  console::cls();
  console::printf("%s/%i", "Vies", 3);
  EXPECT_EQ(row(1).substr(0, 6), "Vies/3");
}

TEST_F(Console, CharactersByCodeGoOnTheSameStream) {
  console::cls();
  console::printf("256");
  console::putch(192);
  console::printf("98");
  const std::string r = row(1);
  EXPECT_EQ(r.substr(0, 3), "256");
  // Where char is signed, 192 would read back as -64; the cast compares the code itself.
  EXPECT_EQ(static_cast<unsigned char>(r[3]), 192);
  EXPECT_EQ(r.substr(4, 2), "98");
}

TEST_F(Console, ExtendedKeysGiveTheirSecondCode) {
  // The script holds 0 72, 72, 0 80, 28. The calls below share it, so each check depends on how
  // many codes the earlier ones took.
  term.up().key('H').down().key(28);
  EXPECT_EQ(console::waitkey(), 72);  // the up arrow, never its leading 0
  EXPECT_EQ(console::waitkey(), 72);  // a plain 'H' is taken for the up arrow
  EXPECT_EQ(console::getch(), 0);     // the raw read sees the 0 first
  EXPECT_EQ(console::getch(), 80);
  EXPECT_EQ(console::waitkey(), 28);
  // Reading past the script's end throws instead of waiting for a key that can't come.
  EXPECT_THROW(console::waitkey(), console::ScriptEnded);
}

TEST_F(Console, KbhitLooksWithoutReading) {
  // Each idle step answers one kbhit() with "no key". Once 'a' is due, kbhit() keeps reporting it
  // until waitkey() takes it, and an exhausted script gives 0, not an exception.
  term.idle(2).key('a');
  EXPECT_EQ(console::kbhit(), 0);
  EXPECT_EQ(console::kbhit(), 0);
  EXPECT_NE(console::kbhit(), 0);
  EXPECT_NE(console::kbhit(), 0);
  EXPECT_EQ(console::waitkey(), 'a');
  EXPECT_EQ(console::kbhit(), 0);
}

TEST_F(Console, GetcheEchoesTheCodeAtTheCursor) {
  // The keys are queued before cls(), which leaves them in place.
  term.key('q').key('z');
  console::cls();
  console::gotoxy(1, 8);
  console::getche();
  console::getche();
  EXPECT_EQ(row(8).substr(0, 3), "qz ");
}

TEST_F(Console, RandomStaysWithinItsBounds) {
  console::randomize();
  bool saw_low = false, saw_high = false;
  for (int i = 0; i < 20000; ++i) {
    const int r = console::random(100);
    // An assertion, so the first value out of range stops the loop instead of failing thousands of
    // times.
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 99);
    saw_low |= r == 0;
    saw_high |= r == 99;
  }
  EXPECT_TRUE(saw_low);
  EXPECT_TRUE(saw_high);
  // The scaled result is truncated, so a bound of 1 leaves only 0.
  EXPECT_EQ(console::random(1), 0);
}

TEST_F(Console, TheGeneratorGivesTheSameNumbersEverywhere) {
  // Seeded with 1, the 15-bit outputs of the classic linear congruential generator.
  console::Settings s;
  s.seed = 1;
  console::install(term, s);
  console::randomize();
  const int expected[] = {16838, 5758, 10113, 17515, 31051};
  // With n = 32768 the scaling cancels out and random() returns the raw 15-bit output.
  for (int e : expected) EXPECT_EQ(console::random(32768), e);
  // (r * n) / 32768, truncated: 16838 -> 51 for n = 100, 5758 -> 17.
  console::install(term, s);
  // Installing again takes the generator back to seed 1; a second randomize() alone would move on
  // to the next seed.
  console::randomize();
  EXPECT_EQ(console::random(100), 51);
  EXPECT_EQ(console::random(100), 17);
}

TEST_F(Console, EachRandomizeTakesTheNextSeed) {
  console::randomize();  // 12345
  const int a = console::random(32768);
  console::randomize();  // 12346
  const int b = console::random(32768);
  console::Settings s;
  s.seed = 12346;
  // Installing 12346 as the first seed must reproduce `b`: the second randomize() depends on the
  // starting seed plus one, not on the numbers drawn in between.
  console::install(term, s);
  console::randomize();
  EXPECT_EQ(console::random(32768), b);
  EXPECT_NE(a, b);
}

TEST_F(Console, WithoutASeedRandomizeReadsTheCalendarClock) {
  // Empty settings carry no seed. The comparison needs the terminal's calendar to give the same
  // second here and when it is read below.
  console::install(term, {});
  console::randomize();
  const int a = console::random(32768);
  console::Settings s;
  s.seed = static_cast<std::uint32_t>(term.calendar_seconds());
  console::install(term, s);
  console::randomize();
  EXPECT_EQ(console::random(32768), a);
}

TEST_F(Console, LcdBytesRunBackwardsFromTheBottomRightCorner) {
  struct Case {
    int x, y;
    std::size_t byte;
    unsigned char bit;
  };
  // Pixel (x, y) is in byte 1023 - (64 * (x / 8) + y), under bit 0x80 >> (x % 8). For (10, 5) that
  // is 1023 - 69 = 954 and 0x80 >> 2 = 0x20. Bytes go up a column of 64 rows before passing to the
  // next 8 pixels on the left.
  const Case cases[] = {
      {0, 0, 1023, 0x80}, {7, 0, 1023, 0x01}, {127, 63, 0, 0x01},
      {120, 63, 0, 0x80}, {120, 0, 63, 0x80}, {8, 0, 959, 0x80},
      {10, 5, 1023 - (64 + 5), 0x20},
  };
  for (const Case& c : cases) {
    BMPTabType picture{};
    picture[c.byte] = c.bit;
    console::disp_bmp(picture, 0, 1);
    // The whole screen is compared, so a pixel lit elsewhere fails as surely as a missing one.
    for (int y = 0; y < console::lcd_height; ++y)
      for (int x = 0; x < console::lcd_width; ++x)
        ASSERT_EQ(console::display().lcd.pixel(x, y), x == c.x && y == c.y) << c.x << "," << c.y;
  }
}

TEST_F(Console, APictureStaysUntilTextIsWrittenOrTheScreenCleared) {
  BMPTabType picture{};
  picture[500] = 0xFF;
  console::init_graph();
  console::disp_bmp(picture, 0, 1);
  ASSERT_EQ(term.frames().size(), 1u);  // one copy: one pause
  EXPECT_TRUE(term.frames()[0].display.showing_bitmap);
  EXPECT_TRUE(console::display().showing_bitmap);
  console::gotoxy(1, 1);  // placing the cursor writes nothing
  EXPECT_TRUE(console::display().showing_bitmap);
  console::printf("x");
  EXPECT_FALSE(console::display().showing_bitmap);

  // The text above ended the picture's display, so it has to be shown again before cls() can be
  // seen to end it.
  console::disp_bmp(picture, 0, 1);
  console::cls();
  EXPECT_FALSE(console::display().showing_bitmap);
  // cls() also empties the picture memory: byte 500, filled by the copy, reads 0 again.
  EXPECT_FALSE(console::display().lcd.pixel(0, 0) || console::display().lcd.bytes()[500]);
}

// One bitmap copy lasts 0.8 ms here: the intro's frames of 150, 500 and 250
// copies last 0.12, 0.4 and 0.2 s.
TEST_F(Console, APictureIsHeldForTempCopies) {
  BMPTabType picture{};
  const struct {
    int temp;
    console::Duration held;  // none: no pause at all
  } cases[] = {{-3, 0us}, {0, 0us}, {1, 800us}, {150, 120ms}, {250, 200ms}, {500, 400ms}};
  for (const auto& c : cases) {
    // Frames pile up in the terminal, so each case starts from none to read its own at index 0.
    term.clear_frames();
    console::disp_bmp(picture, 0, c.temp);
    if (c.held == 0us) {
      EXPECT_TRUE(term.frames().empty()) << c.temp;
      continue;
    }
    ASSERT_EQ(term.frames().size(), 1u) << c.temp;
    EXPECT_EQ(term.frames()[0].length, c.held) << c.temp;
  }
}

// One loop turn lasts 15 us: the pause after a strike (10000 turns) 0.15 s,
// a special move's longest (65535 turns) 0.983025 s, 6.5535 times as long.
TEST_F(Console, DelaysLastInProportionToTheirLoopTurns) {
  // Zero and negative counts record no frame at all, and -5 is not taken for a huge unsigned
  // count.
  console::delay(0);
  console::delay(-5);
  console::delay(0u);
  EXPECT_TRUE(term.frames().empty());  // no wait at all
  console::delay(10000);
  console::delay(65535u);
  console::delay(1);
  ASSERT_EQ(term.frames().size(), 3u);
  EXPECT_EQ(term.frames()[0].length, 150ms);
  EXPECT_EQ(term.frames()[1].length, 983025us);
  EXPECT_EQ(term.frames()[2].length, 15us);
  // Keys pressed meanwhile are still there afterwards.
  term.key('k');
  // A delay leaves the key queue alone, so a key typed during an animation is read by the next
  // waitkey().
  console::delay(10000);
  EXPECT_EQ(console::waitkey(), 'k');
}

// --speed scales them all: a strike's pause and the 300 blanks between two
// credit lines (0.83 ms each, 0.249 s in all).
TEST_F(Console, SpeedScalesEveryPause) {
  const struct {
    // The percentage multiplies the length of a pause, so 200 is slower, not faster. At 0 both
    // pauses still record a frame, of length zero, which is why two are expected in every case.
    int speed;
    console::Duration strike, credit_line;
  } cases[] = {{0, 0us, 0us}, {50, 75ms, 124500us}, {100, 150ms, 249ms}, {200, 300ms, 498ms}};
  for (const auto& c : cases) {
    console::Settings s;
    s.speed_percent = c.speed;
    console::install(term, s);
    term.clear_frames();
    console::delay(10000);
    console::wait_writes(300);
    ASSERT_EQ(term.frames().size(), 2u) << c.speed;
    EXPECT_EQ(term.frames()[0].length, c.strike) << c.speed;
    EXPECT_EQ(term.frames()[1].length, c.credit_line) << c.speed;
  }
}

// A tick of the match loop lasts 30 ms.
TEST_F(Console, TicksKeepTheirPaceWithoutCatchingUp) {
  // The ten ticks start from a clock with nothing overdue, so each waits its full 30 ms.
  const auto start = term.now();
  for (int i = 0; i < 10; ++i) console::tick_wait();
  EXPECT_EQ(term.now() - start, 300ms);
  // A tick that ran long (a strike's pause) ends at once, and the ones after
  // it are not shortened to make up for it.
  console::delay(10000);
  const auto after_pause = term.now();
  // The 150 ms pause covers five ticks. Only this one returns at once; the next is due 30 ms from
  // now, not from the old schedule, otherwise the match would rush through several turns after
  // each strike.
  console::tick_wait();
  EXPECT_EQ(term.now(), after_pause);
  console::tick_wait();
  EXPECT_EQ(term.now() - after_pause, 30ms);
}

}  // namespace
