// The terminal's safety net: whatever ends or stops the process, the terminal
// is given back as it was. Everything a handler does is async-signal-safe and
// was prepared before ncurses started.
#pragma once

#include <termios.h>

namespace console::term::signals {

// Takes note of the terminal's own modes and of the escape strings that leave
// and re-enter the game's screen; `wake_fd` is written to on every resize and
// resume so that a waiting game wakes at once.
void prepare(const termios& original, const char* leave, int wake_fd);
// The modes and escapes that put the game's screen back after a suspension.
void set_game_modes(const termios& game, const char* enter);
// Installs the handlers (before ncurses, so that it keeps its own off).
void install();
// Marks the game's screen as shown or gone: handlers restore only while shown.
void set_active(bool active);
// Puts the default handlers back.
void uninstall();

// True once after the terminal was resized, or the process resumed.
bool take_resized();
bool take_resumed();
// The signal that asked the program to end (a hang-up, Ctrl-C, SIGTERM,
// SIGQUIT) while the game's screen was shown; 0 when none did. The game then
// unwinds and ends by it; a second one ends the process at once.
int take_ending();

}  // namespace console::term::signals

namespace console::term::signals {
// Gives the terminal back now if the game's screen is shown (for a process
// that ends without unwinding).
void restore_if_active();
}  // namespace console::term::signals
