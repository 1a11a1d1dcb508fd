// What the game reads when a terminal sends bytes: ncurses' decoder on the
// xterm description, then the key read of the terminal front end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keymap.h"
#include "tests/fuzz/entry_points.h"

namespace {

namespace code = console::keycode;

struct Typed {
  const char* what;
  std::string bytes;
  std::vector<std::pair<int, bool>> keys;  // code, extended
};

TEST(TerminalBytes, SequencesAndCharactersGiveTheKeysTheyStandFor) {
  const Typed cases[] = {
      {"arrows in both forms", "\x1b[A\x1bOD", {{code::up, true}, {code::left, true}}},
      {"F6 and keypad Enter", "\x1b[17~\x1bOM", {{code::f6, false}, {code::exe, false}}},
      {"a lone Esc", "\x1b", {{code::esc, false}}},
      // Shift or Caps Lock: the capitals are the same keys ('P' is no down arrow).
      {"the capitals of the letter keys",
       "COVUP",
       {{code::ctrl, false}, {code::optn, false}, {code::vars, false}, {code::caret, false}, {code::f6, false}}},
      {"other capitals stay themselves", "HQZ", {{'H', false}, {'Q', false}, {'Z', false}}},
      {"a character of two UTF-8 bytes", "\xc3\xa9", {{0xe9, false}}},
      {"a character beyond 255 gives nothing", "\xe2\x82\xac" "c", {{code::ctrl, false}}},
      // A byte that begins no character is dropped alone: the keys after it
      // still count (ncurses' wget_wch swallowed them).
      {"a stray continuation byte", "c\xa9o", {{code::ctrl, false}, {code::optn, false}}},
      {"a lead byte cut by a plain key", "\xc3v", {{code::vars, false}}},
      {"a lead byte cut by an arrow", "\xc3\x1b[C", {{code::right, true}}},
      {"an overlong 'c' is no 'c'", "\xe0\x81\xa3", {}},
      {"a lead byte at the end", "u\xf0\x9f", {{code::caret, false}}},
  };
  for (const Typed& c : cases) {
    std::string failure;
    const std::vector<console::Key> keys = fuzz::keys_for_bytes(c.bytes, failure);
    ASSERT_EQ(failure, "");
    std::vector<std::pair<int, bool>> got;
    for (const console::Key& k : keys) got.emplace_back(k.code, k.extended);
    EXPECT_EQ(got, c.keys) << c.what;
  }
}

}  // namespace
