// console/: all that knows no game. At its top, the console the game is
// written against: the text screen, the keyboard, the LCD, random numbers and
// the busy-wait delay (this file), with the screen model, the keymap, the
// LCD's image and font, the glyphs, pacing and the front-end interface.
// Everything here goes through the installed front end; the game never sees
// ncurses or a clock. Each folder below is one concern: the front ends
// (terminal/, window/, web/, headless/), recordings and the kept game
// (recording/), pictures (pictures/), words (language/) and the network
// match's transports (netplay/).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "console/frontend.h"
#include "console/input.h"

namespace console {

struct Settings {
  int speed_percent = 100;                 // scales every pause; 0 waits for nothing
  std::optional<std::uint32_t> seed;       // replaces the clock for randomize
  bool versus = false;                     // the game is a versus match
};

// Puts the console back to its power-on state and routes it through
// `frontend`; keys and seeds come from `input`, or live from the front end.
void install(Frontend& frontend, const Settings& settings = {}, Input* input = nullptr);
// Replaces the source of keys and seeds (a recording or a playback).
void set_input(Input& input);
Frontend& frontend();
const Display& display();
const Settings& settings();
// Changes the pace of every pause from now on (a playback's pace, or speed 0
// while a state is restored); the match loop's tick starts its count afresh.
void set_speed(int percent);

// Text screen.
void gotoxy(int x, int y);
void locate(int x, int y, const char* st);
void putch(int code);
void cls();
void clear_round();

namespace detail {
struct Arg {
  enum Kind { Int, Str } kind = Int;
  long long i = 0;
  const char* s = nullptr;
  Arg() = default;
  Arg(int v) : kind(Int), i(v) {}
  Arg(unsigned v) : kind(Int), i(v) {}
  Arg(long v) : kind(Int), i(v) {}
  Arg(long long v) : kind(Int), i(v) {}
  Arg(char v) : kind(Int), i(static_cast<unsigned char>(v)) {}
  Arg(const char* v) : kind(Str), s(v) {}
};
void print_formatted(const char* format, const Arg* args, int count);
}  // namespace detail

// Formatted text at the cursor: %i, %d, %u, %c, %s and %%, with an optional
// '-' or '0' flag and a width.
template <class... Args>
void printf(const char* format, const Args&... args) {
  const detail::Arg list[] = {detail::Arg(args)..., detail::Arg()};
  detail::print_formatted(format, list, static_cast<int>(sizeof...(Args)));
}

// LCD.
void init_graph();
// Shows the picture for the time of `temp` copies; with none it copies
// nothing. The repeat count is the game's tuning value of that name, passed
// in because the console keeps none of the game's state.
void disp_bmp(const unsigned char* BmpTab, unsigned char page, int temp);

// Keyboard. Without a player: player 1's poll, and a read of either
// player's next key. With one (1 or 2): that player's poll and read, in a
// bout of a versus match (console/input.h).
int kbhit();
int getch();
int getche();
int waitkey();
int kbhit(int player);
int getch(int player);
int waitkey(int player);
// Which game the program plays, asked once at its start: a versus match
// (true), or one against the computer.
bool versus();

// Random numbers: a 15-bit generator, the same on every machine.
int random(int __num);
void randomize();
// Where the generator stands, which two games that agree share.
std::uint32_t random_state();

// The busy-wait delay of N loop turns, as a sleep: signed for tempo_hit,
// unsigned for tempo_KO.
void delay(int turns);
void delay(unsigned turns);
// The pause of N one-blank writes between two credit lines.
void wait_writes(int writes);
// Ends a tick of the match loop: sleeps until its deadline. A `quiet` tick is
// one that a tick without keys would repeat exactly: with pacing off, its
// wait goes to the front end's idle_tick.
void tick_wait(bool quiet = false);
// Where the ticks' beat stands (the end of the last tick's wait), and setting
// it back: a game played again unseen goes on at the beat it had.
std::optional<Duration> tick_deadline();
void set_tick_deadline(std::optional<Duration> deadline);

}  // namespace console
