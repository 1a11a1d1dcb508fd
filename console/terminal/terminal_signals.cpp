#include "console/terminal/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace console::term::signals {
namespace {

// Signals that end the process: the terminal is restored, then the process
// ends by the same signal, so its status tells what happened.
constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Those of them that ask rather than crash: while the game runs, it is woken
// and unwinds first, so that what it keeps is written whole.
constexpr int asking_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

constexpr std::size_t escape_room = 256;

termios original_modes;
termios game_modes;
bool have_game_modes = false;
char leave_escapes[escape_room];
std::size_t leave_length = 0;
char enter_escapes[escape_room];
std::size_t enter_length = 0;
int wake = -1;

volatile sig_atomic_t active = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t ending = 0;

void copy_escapes(const char* from, char* to, std::size_t& length) {
  length = from ? std::strlen(from) : 0;
  if (length >= escape_room) length = escape_room - 1;
  if (length) std::memcpy(to, from, length);
}

void write_all(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, length);
    if (n <= 0) return;  // the terminal may be gone (a hang-up): nothing to do
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void wake_up() {
  if (wake < 0) return;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(wake, &byte, 1);
}

void leave_game_screen() {
  write_all(leave_escapes, leave_length);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &original_modes);
}

// A signal the process was started with ignored (nohup, a shell's trap '')
// stays ignored.
bool ignored_at_start(int sig) {
  struct sigaction old {};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

// Our handler gives way to the default; a signal that was ignored stays so.
void restore_disposition(int sig) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) signal(sig, SIG_DFL);
}

void die_by(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void on_fatal(int sig) {
  const int saved_errno = errno;
  if (active) leave_game_screen();
  active = 0;
  die_by(sig);
  errno = saved_errno;
}

void on_asking(int sig) {
  const int saved_errno = errno;
  if (!active || ending) {
    on_fatal(sig);  // no game to unwind, or it did not: at once
    return;
  }
  ending = sig;
  wake_up();
  errno = saved_errno;
}

void on_suspend(int sig) {
  const int saved_errno = errno;
  const bool was_active = active;
  if (was_active) leave_game_screen();
  die_by(sig);  // stops here until the shell's fg
  set_handler(SIGTSTP, on_suspend);
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  if (active) {
    if (have_game_modes) tcsetattr(STDIN_FILENO, TCSADRAIN, &game_modes);
    write_all(enter_escapes, enter_length);
  }
  resumed = 1;
  wake_up();
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  resized = 1;
  wake_up();
  errno = saved_errno;
}

}  // namespace

void prepare(const termios& original, const char* leave, int wake_fd) {
  original_modes = original;
  copy_escapes(leave, leave_escapes, leave_length);
  wake = wake_fd;
}

void set_game_modes(const termios& game, const char* enter) {
  game_modes = game;
  have_game_modes = true;
  copy_escapes(enter, enter_escapes, enter_length);
}

void install() {
  ending = 0;
  for (const int sig : fatal_signals)
    if (!ignored_at_start(sig)) set_handler(sig, on_fatal);
  for (const int sig : asking_signals)
    if (!ignored_at_start(sig)) set_handler(sig, on_asking);
  if (!ignored_at_start(SIGTSTP)) set_handler(SIGTSTP, on_suspend);
  set_handler(SIGCONT, on_continue);
  set_handler(SIGWINCH, on_resize);
}

void set_active(bool on) { active = on ? 1 : 0; }

void uninstall() {
  for (const int sig : fatal_signals) restore_disposition(sig);
  restore_disposition(SIGTSTP);
  restore_disposition(SIGCONT);
  restore_disposition(SIGWINCH);
  wake = -1;
}

bool take_resized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

int take_ending() {
  const int sig = ending;
  return sig;
}

bool take_resumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

}  // namespace console::term::signals

namespace console::term::signals {
void restore_if_active() {
  if (!active) return;
  active = 0;
  leave_game_screen();
}
}  // namespace console::term::signals
