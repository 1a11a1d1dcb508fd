// The terminal's byte decoder, on its real path: an ncurses screen made the
// way the terminal front end makes its own (xterm's description, the game's
// keyboard modes through term::set_up_keyboard), fed the bytes through a
// pipe, and read with term::next_key as the front end reads it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "console/keymap.h"
#include "console/terminal/terminal_keys.h"
#include "tests/fuzz/entry_points.h"
#include "tests/fuzz/fuzz_support.h"

// Last: its macros would rename the console's calls.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace fuzz {
namespace {

using console::Key;

// Less than a pipe holds, so that the whole input is written before the
// first read, as a paste arrives; more than any key sequence.
constexpr std::size_t longest_input = 1024;
// Typed after the input: a plain key that no sequence starts with.
constexpr char sentinel = 'z';

// The keyboard's screen, made once: the input through a pipe (every byte is
// there before the first read, so no escape delay cuts a sequence that is
// whole), the output to a pseudo-terminal, so that ncurses can set the
// game's terminal modes on it as it does on a real one.
struct Keyboard {
  SCREEN* screen = nullptr;
  int feed = -1;    // the pipe's writing end
  int output = -1;  // the pseudo-terminal's master, drained of ncurses' output
  std::string failure;

  Keyboard() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      failure = "cannot make a pipe";
      return;
    }
    feed = fds[1];
    output = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (output < 0 || grantpt(output) != 0 || unlockpt(output) != 0) {
      failure = "cannot open a pseudo-terminal";
      return;
    }
    ::fcntl(output, F_SETFL, O_NONBLOCK);
    const int slave = ::open(ptsname(output), O_RDWR | O_NOCTTY | O_CLOEXEC);
    FILE* out = slave < 0 ? nullptr : ::fdopen(slave, "w");
    FILE* in = ::fdopen(fds[0], "r");
    if (out == nullptr || in == nullptr) {
      failure = "cannot open the pseudo-terminal's other side";
      return;
    }
    screen = newterm("xterm", out, in);
    if (screen == nullptr) {
      failure = "ncurses cannot set up an xterm";
      return;
    }
    // newterm made it the current screen.
    // Every byte is already in the pipe: waiting for more decodes nothing
    // differently, it only slows the fuzzer.
    set_escdelay(0);
    console::term::set_up_keyboard();
  }

  void drain_output() const {
    char buffer[4096];
    while (::read(output, buffer, sizeof buffer) > 0) {
    }
  }
};

bool feed_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Is this a key that a keyboard can give? A plain code from 1 to 255, or an
// extended key that is one of the four arrows.
bool keyboard_can_give(const Key& k) {
  namespace code = console::keycode;
  using console::Command;
  // The session's keys (F2, F3, F4, Home) carry no code; the timeline's
  // seek is the page's alone.
  if (k.command != Command::none)
    return !k.extended && k.code == 0 && k.command != Command::seek;
  if (!k.extended) return k.code >= 1 && k.code <= 255;
  return k.code == code::up || k.code == code::down || k.code == code::left || k.code == code::right;
}

std::string describe(const Key& k) {
  return std::string(k.extended ? "extended " : "plain ") + std::to_string(k.code) +
         (k.command != console::Command::none ? " command " + std::to_string(static_cast<int>(k.command)) : "");
}

// Runs with the locale of a UTF-8 terminal, and leaves the caller's as it was.
class Utf8Locale {
 public:
  Utf8Locale() : saved_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C.UTF-8"); }
  ~Utf8Locale() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

}  // namespace

std::vector<Key> keys_for_bytes(std::string_view bytes, std::string& failure) {
  if (bytes.size() > longest_input) bytes = bytes.substr(0, longest_input);
  const Utf8Locale utf8;
  static Keyboard keyboard;
  failure = keyboard.failure;
  if (!failure.empty()) return {};
  SCREEN* previous = set_term(keyboard.screen);
  struct Restore {
    SCREEN* screen;
    const Keyboard& keyboard;
    ~Restore() {
      keyboard.drain_output();
      if (screen != nullptr && screen != keyboard.screen) set_term(screen);
    }
  } restore{previous, keyboard};

  std::vector<Key> keys;
  if (!feed_all(keyboard.feed, bytes)) {
    failure = "cannot write to the pipe";
    return {};
  }
  // Each key takes a byte at least: one more is already one too many.
  while (keys.size() <= bytes.size())
    if (const auto k = console::term::next_key())
      keys.push_back(*k);
    else
      break;
  return keys;
}

std::string terminal_bytes(std::string_view bytes) {
  if (bytes.size() > longest_input) bytes = bytes.substr(0, longest_input);
  std::string failure;
  const std::vector<Key> keys = keys_for_bytes(bytes, failure);
  if (!failure.empty()) return failure;
  if (keys.size() > bytes.size()) return "more keys than bytes";
  for (const Key& k : keys)
    if (!keyboard_can_give(k)) return "a key no keyboard gives: " + describe(k);

  // Bytes of printable ASCII are keys of their own, one each, in order.
  const bool printable = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 32 && c < 127; });
  if (printable) {
    if (keys.size() != bytes.size()) return "printable bytes gave " + std::to_string(keys.size()) + " keys";
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i].extended || keys[i].code != console::code_for_char(static_cast<unsigned char>(bytes[i])))
        return "byte " + std::to_string(i) + " gave " + describe(keys[i]);
  }

  // Whatever came before, the next key typed still reaches the game: nothing
  // is left waiting to swallow it.
  const std::vector<Key> after = keys_for_bytes(std::string_view(&sentinel, 1), failure);
  if (!failure.empty()) return failure;
  if (after.size() != 1 || after[0].extended || after[0].code != console::code_for_char(sentinel))
    return "a key typed after the input did not come through alone (" + std::to_string(after.size()) + " keys)";
  return {};
}

}  // namespace fuzz
