#define NCURSES_WIDECHAR 1
#include "console/terminal/terminal_keys.h"

#include <curses.h>
#include <langinfo.h>

#include <cstring>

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
    // The session's own keys, which the game never reads.
    {KEY_F(2), {0, false, Command::quick_save}}, {KEY_F(3), {0, false, Command::rewind}},
    {KEY_F(4), {0, false, Command::quick_load}}, {KEY_HOME, {0, false, Command::home}}, {KEY_END, {0, false, Command::live}},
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
    {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
    {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
    {"\033[H", KEY_HOME},    {"\033OH", KEY_HOME},   {"\033[1~", KEY_HOME},
};

// The well-formed UTF-8 characters of two bytes and more, by their first
// byte: how many bytes follow, the first one's range (the others are all
// 0x80..0xBF), and the bits of the first byte that the character keeps.
struct Utf8Lead {
  int low, high;
  int follow;
  int next_low, next_high;
  unsigned long bits;
};
const Utf8Lead utf8_leads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF, 0x1F}, {0xE0, 0xE0, 2, 0xA0, 0xBF, 0x0F},
    {0xE1, 0xEC, 2, 0x80, 0xBF, 0x0F}, {0xED, 0xED, 2, 0x80, 0x9F, 0x0F},
    {0xEE, 0xEF, 2, 0x80, 0xBF, 0x0F}, {0xF0, 0xF0, 3, 0x90, 0xBF, 0x07},
    {0xF1, 0xF3, 3, 0x80, 0xBF, 0x07}, {0xF4, 0xF4, 3, 0x80, 0x8F, 0x07},
};

// The character that the byte `first` begins, reading the bytes that follow
// it; nothing for a byte that begins no character, or one cut short. A byte
// that does not belong is put back, so that it and the keys after it still
// count: ncurses' own wget_wch would go on swallowing bytes until a function
// key or 145 of them.
std::optional<unsigned long> rest_of_utf8(int first) {
  if (first < 0x80) return static_cast<unsigned long>(first);
  const Utf8Lead* lead = nullptr;
  for (const Utf8Lead& l : utf8_leads)
    if (first >= l.low && first <= l.high) lead = &l;
  if (lead == nullptr) return std::nullopt;
  unsigned long ch = static_cast<unsigned long>(first) & lead->bits;
  int low = lead->next_low, high = lead->next_high;
  for (int i = 0; i < lead->follow; ++i) {
    // A terminal sends a character's bytes together: what is not there yet
    // is not coming.
    const int c = wgetch(stdscr);
    if (c == ERR) return std::nullopt;
    if (c < low || c > high) {
      ungetch(c);
      return std::nullopt;
    }
    ch = ch << 6 | (static_cast<unsigned long>(c) & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return ch;
}

}  // namespace

void define_common_keys() {
  for (const Sequence& s : common_sequences)
    if (key_defined(s.bytes) == 0) define_key(s.bytes, s.curses_key);
}

std::optional<Key> key_for_function(int curses_key, int players) {
  for (const FunctionKey& f : function_keys)
    if (f.curses_key == curses_key) return f.key.extended ? key_for_arrow(f.key.code, players) : f.key;
  return std::nullopt;
}

std::optional<Key> key_for_character(unsigned long ch, int players) {
  if (ch == 0 || ch > 255) return std::nullopt;
  return key_for_char(static_cast<int>(ch), players);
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

std::optional<Key> next_key(int players) {
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (;;) {
    const int c = wgetch(stdscr);
    if (c == ERR) return std::nullopt;
    std::optional<Key> key;
    if (c >= KEY_MIN)
      key = key_for_function(c, players);
    else if (const auto ch = utf8 ? rest_of_utf8(c) : static_cast<unsigned long>(c))
      key = key_for_character(*ch, players);
    if (key) return key;
  }
}

}  // namespace console::term
