#include "console/window/window_keys.h"

#include "console/keymap.h"

namespace console::window {
namespace {

// Keys without text: either a key of the game's own, or the character that a
// terminal sends for them, which then maps as any character does.
struct KeydownKey {
  SDL_Keycode sym;
  Key key;        // when `character` is 0
  int character;  // else: the character the terminal gives
};
constexpr KeydownKey keydown_keys[] = {
    {SDLK_UP, {keycode::up, true}, 0},       {SDLK_DOWN, {keycode::down, true}, 0},
    {SDLK_LEFT, {keycode::left, true}, 0},   {SDLK_RIGHT, {keycode::right, true}, 0},
    {SDLK_F6, {keycode::f6, false}, 0},      {SDLK_RETURN, {}, '\r'},
    {SDLK_KP_ENTER, {}, '\r'},               {SDLK_ESCAPE, {}, 27},
    {SDLK_TAB, {}, '\t'},
    // The session's own keys, which the game never reads.
    {SDLK_F2, {0, false, Command::quick_save}, 0}, {SDLK_F3, {0, false, Command::rewind}, 0},
    {SDLK_F4, {0, false, Command::quick_load}, 0}, {SDLK_HOME, {0, false, Command::home}, 0}, {SDLK_END, {0, false, Command::live}, 0},
};

}  // namespace

std::optional<Key> key_for_keydown(SDL_Keycode sym, int players) {
  for (const KeydownKey& k : keydown_keys) {
    if (k.sym != sym) continue;
    if (k.character) return key_for_char(k.character, players);
    return k.key.extended ? key_for_arrow(k.key.code, players) : k.key;
  }
  return std::nullopt;
}

std::vector<Key> keys_for_text(const char* utf8, int players) {
  std::vector<Key> keys;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    // One code point; a malformed byte counts as one character of its own.
    char32_t c = *p;
    int length = 1;
    if (c >= 0xF0) c &= 0x07, length = 4;
    else if (c >= 0xE0) c &= 0x0F, length = 3;
    else if (c >= 0xC0) c &= 0x1F, length = 2;
    int i = 1;
    for (; i < length && (p[i] & 0xC0) == 0x80; ++i) c = (c << 6) | (p[i] & 0x3F);
    if (i < length) c = 0xFFFD;  // cut short: no character the calculator has
    p += i;
    if (c == 0 || c > 255) continue;
    keys.push_back(key_for_char(static_cast<int>(c), players));
  }
  return keys;
}

}  // namespace console::window
