// The credits: the logo, the scroll with its two stops, the still screen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/console.h"
#include "shell/shell.h"
#include "tests/support.h"

namespace {

using testing_support::Game;
using testing_support::rows_of;
using Rows = std::vector<std::string>;
using Frame = console::Headless::Frame;

const std::string blank(21, ' ');

// A 20-character line as it sits on a 21-column row.
std::string on_row(const std::string& line) { return line + " "; }

class Credits : public Game {
 protected:
  // A key pressed once the stop has drained what was waiting: the script
  // shows no key at the drain's last look, then this one.
  void fresh_key() { term.idle(1).exe(); }

  // Text screens only: the logo's pictures come before and are not ours.
  std::vector<Rows> text_frames(Frame::Kind kind) const {
    std::vector<Rows> out;
    for (const auto& f : term.frames())
      if (f.kind == kind && !f.display.showing_bitmap) out.push_back(rows_of(f.display));
    return out;
  }
  std::vector<Frame> pauses() const {
    std::vector<Frame> out;
    for (const auto& f : term.frames())
      if (f.kind == Frame::Pause && !f.display.showing_bitmap) out.push_back(f);
    return out;
  }
};

// The first stop: lines 21 to 27 on rows 1 to 7, the bottom row empty.
const Rows first_stop = {blank,
                         blank,
                         on_row(" GRONAK version 1.00"),
                         on_row(" (c)2003 QEV studios"),
                         on_row("     QEV studios    "),
                         blank,
                         blank,
                         blank};

// The second stop: lines 27 to 33.
const Rows second_stop = {blank,
                          on_row("E-mail: qev.studios@"),
                          on_row("        example.com "),
                          blank,
                          on_row("ICQ: 555-0142       "),
                          on_row("       (KraTK)      "),
                          blank,
                          blank};

const Rows final_screen = {blank,
                           on_row("   GRONAK 1.00 est  "),
                           on_row("    disponible sur  "),
                           on_row("   www.example.org  "),
                           on_row("    LE site de la   "),
                           on_row("      Graph 100     "),
                           blank,
                           blank};

TEST_F(Credits, StopTwiceThenEndOnTheStillScreenWithOneKey) {
  // The logo's key, the two stops, the still screen, and one key to spare.
  term.exe();
  fresh_key();
  fresh_key();
  term.exe().key('q');
  shell::credits();
  EXPECT_EQ(text_frames(Frame::KeyWait), (std::vector<Rows>{first_stop, second_stop, final_screen}));
  // The still screen took one key and echoed nothing; the spare stays queued.
  EXPECT_EQ(term.keys_left(), 1u);
  EXPECT_EQ(screen_rows(), final_screen);
}

TEST_F(Credits, KeysPressedDuringTheScrollAreEchoedAtTheStopAndLine28FollowsThem) {
  // 'a' and 'b' were pressed while the lines scrolled: the first stop drains
  // them, then waits for a fresh key; 'z' is drained by the second stop.
  term.exe().key('a').key('b');
  fresh_key();
  term.key('z');
  fresh_key();
  term.exe();
  shell::credits();

  auto with_bottom = [](Rows r, const std::string& bottom) {
    r[7] = bottom + std::string(21 - bottom.size(), ' ');
    return r;
  };
  // Line 28 starts right after the echo, so it wraps: its at sign goes on a
  // row of its own, and every later line is one row higher.
  const Rows second = {"abE-mail: qev.studios",
                       "@" + std::string(20, ' '),
                       on_row("        example.com "),
                       blank,
                       on_row("ICQ: 555-0142       "),
                       on_row("       (KraTK)      "),
                       blank,
                       blank};
  // Every read shows the screen as it stands: each drained key appears as it
  // is read, and the stop then waits with all of them on the bottom row.
  EXPECT_EQ(text_frames(Frame::KeyWait),
            (std::vector<Rows>{first_stop, with_bottom(first_stop, "a"),
                               with_bottom(first_stop, "ab"), second, with_bottom(second, "z"),
                               final_screen}));
  EXPECT_TRUE(term.script_done());
}

TEST_F(Credits, AnArrowPressedDuringTheScrollIsDrainedToo) {
  // An arrow is two codes; both are drained, the stop still waits for a key.
  term.exe().up();
  fresh_key();
  fresh_key();
  term.exe();
  shell::credits();
  const auto waits = text_frames(Frame::KeyWait);
  // The drain's read of the arrow, the two stops, the still screen.
  ASSERT_EQ(waits.size(), 4u);
  EXPECT_EQ(waits[1][7][1], 'H');  // code 72, echoed after the leading 0
  EXPECT_EQ(waits[1][7].substr(2), std::string(19, ' '));
  // Two cells of echo before line 28, as with any two drained keys.
  EXPECT_EQ(waits[2][0].substr(2), "E-mail: qev.studios");
  EXPECT_TRUE(term.script_done());
}

TEST_F(Credits, EachLineWaitsAQuarterSecondAndBlanksTheTopLeftCell) {
  term.exe();
  fresh_key();
  fresh_key();
  term.exe();
  shell::credits();
  const auto p = pauses();
  // Lines 1 to 27 and 29 to 33 each follow a pause; line 28 does not.
  ASSERT_EQ(p.size(), 32u);
  for (const auto& f : p) {
    EXPECT_EQ(f.length, std::chrono::microseconds(249'000));
    EXPECT_EQ(f.display.text.at(1, 1), ' ');
  }
  // Before line 8, line 1 has reached the top row and loses its first letter.
  EXPECT_EQ(rows_of(p[7].display)[0], on_row(" rogrammation et    "));
  // The lines enter from the bottom: during the pause before line 4, lines 1
  // to 3 sit on rows 5 to 7.
  EXPECT_EQ(rows_of(p[3].display),
            (Rows{blank, blank, blank, blank, on_row("Programmation et    "),
                  on_row("graphisme:          "), on_row("               KraTK"), blank}));
}

TEST_F(Credits, PauseFollowsTheSpeedSetting) {
  console::Settings s;
  s.speed_percent = 10;
  console::install(term, s);
  term.exe();
  fresh_key();
  fresh_key();
  term.exe();
  shell::credits();
  const auto p = pauses();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.front().length, std::chrono::microseconds(24'900));
}

TEST_F(Credits, FromTheMainMenuAndBackWithTheMarkerOnFight) {
  // Intro, down twice to "Credits", its logo, two stops, the still screen,
  // then [ESC] to the exit screen and its key.
  term.exe().down().down().exe().exe();
  fresh_key();
  fresh_key();
  term.exe().esc().exe();
  shell::main();
  const auto waits = text_frames(Frame::KeyWait);
  ASSERT_EQ(waits.size(), 8u);
  EXPECT_EQ(waits[3], first_stop);
  EXPECT_EQ(waits[5], final_screen);
  EXPECT_EQ(waits[6][4], "*   Credits         |");
  EXPECT_EQ(waits[6][2][2], static_cast<char>(219));
}

}  // namespace
