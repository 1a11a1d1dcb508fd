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

}  // namespace

std::optional<Key> key_for_function(int curses_key) {
  for (const FunctionKey& f : function_keys)
    if (f.curses_key == curses_key) return f.key;
  return std::nullopt;
}

std::optional<Key> key_for_character(unsigned long ch) {
  if (ch == 0 || ch > 255) return std::nullopt;
  return Key{code_for_char(static_cast<int>(ch)), false};
}

}  // namespace console::term
