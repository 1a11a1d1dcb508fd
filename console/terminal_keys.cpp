#define NCURSES_WIDECHAR 1
#include "console/terminal_keys.h"

#include <curses.h>

#include "console/keymap.h"

namespace console::term {
namespace {

struct FunctionKey {
  int curses_key;
  Key key;
};
const FunctionKey function_keys[] = {
    {KEY_UP, {keycode::up, true}},       {KEY_DOWN, {keycode::down, true}},
    {KEY_LEFT, {keycode::left, true}},   {KEY_RIGHT, {keycode::right, true}},
    {KEY_ENTER, {keycode::exe, false}},  {KEY_F(6), {keycode::f6, false}},
};

// A terminal that ignores the request for application cursor keys sends the
// ESC [ form of the arrows, which its description may not list: unknown to
// ncurses, such an arrow would arrive as [ESC] and two characters.
struct Sequence {
  const char* bytes;
  int curses_key;
};
const Sequence common_sequences[] = {
    {"\033[A", KEY_UP},   {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},   {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},   {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},
    {"\033[17~", KEY_F(6)}, {"\033OM", KEY_ENTER},
};

}  // namespace

void define_common_keys() {
  for (const Sequence& s : common_sequences)
    if (key_defined(s.bytes) == 0) define_key(s.bytes, s.curses_key);
}

std::optional<Key> key_for_function(int curses_key) {
  for (const FunctionKey& f : function_keys)
    if (f.curses_key == curses_key) return f.key;
  return std::nullopt;
}

std::optional<Key> key_for_character(unsigned long ch) {
  if (ch == 0 || ch > 255) return std::nullopt;
  return Key{code_for_char(static_cast<int>(ch)), false};
}

void set_up_keyboard() {
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  define_common_keys();
  nodelay(stdscr, TRUE);
}

std::optional<Key> next_key() {
  for (;;) {
    wint_t ch = 0;
    const int r = wget_wch(stdscr, &ch);
    if (r == ERR) return std::nullopt;
    const auto key = r == KEY_CODE_YES ? key_for_function(static_cast<int>(ch))
                                       : key_for_character(static_cast<unsigned long>(ch));
    if (key) return key;
  }
}

}  // namespace console::term
