#include "console/keymap.h"

#include "console/language/catalogue.h"

namespace console {

const char* const key_legend = "c:CTRL o:OPTN v:VARS u:^ p:F6 Enter:EXE Esc:ESC";
// One line for each player and one for the keys they share: a front end
// breaks it there, and wraps a line that is too wide between its entries.
// Each player's line opens with whose keys follow (P1, the fighter O), so
// that no "key:meaning" entry names the player; the calculator's arrows
// (<-/->) are player 1's s and f, and player 2's j and l or the arrow keys.
const char* const versus_key_legend =
    "P1=O s/f:<-/-> r:CTRL t:OPTN d:VARS e:^\n"
    "P2=0 j/l/arrows:<-/-> i:CTRL o:OPTN k:VARS u:^\n"
    "p:F6 Enter:EXE Esc:ESC";

const char* legend_for(int players) { return players == 2 ? versus_key_legend : key_legend; }
const char* const session_legend = M_("F2:sauver F3:revenir F4:charger");
const char* const playback_legend = M_("espace:pause Gauche/Droite:pas +/-:vitesse Origine:debut t:reprendre q:sortir");

namespace {
struct CharKey {
  int ch;
  int code;
};
// The capitals too, so that Shift or Caps Lock changes nothing ('P' would
// otherwise be 80, the down arrow's code).
constexpr CharKey char_keys[] = {
    {'c', keycode::ctrl},  {'o', keycode::optn},  {'v', keycode::vars},  {'^', keycode::caret},
    {'u', keycode::caret}, {'p', keycode::f6},    {'C', keycode::ctrl},  {'O', keycode::optn},
    {'V', keycode::vars},  {'U', keycode::caret}, {'P', keycode::f6},    {27, keycode::esc},
    {'\n', keycode::exe},  {'\r', keycode::exe},
};

// Two players on one keyboard: each hand rests the same way, the strikes
// [^] [CTRL] [OPTN] on the row above, [VARS] between the two steps. These
// letters sit at the same places on QWERTY, QWERTZ and AZERTY keyboards.
struct VersusKey {
  int ch;
  Key key;
};
constexpr VersusKey versus_keys[] = {
    {'s', {keycode::left, true, Command::none, 1}},  {'f', {keycode::right, true, Command::none, 1}},
    {'r', {keycode::ctrl, false, Command::none, 1}}, {'t', {keycode::optn, false, Command::none, 1}},
    {'d', {keycode::vars, false, Command::none, 1}}, {'e', {keycode::caret, false, Command::none, 1}},
    {'j', {keycode::left, true, Command::none, 2}},  {'l', {keycode::right, true, Command::none, 2}},
    {'i', {keycode::ctrl, false, Command::none, 2}}, {'o', {keycode::optn, false, Command::none, 2}},
    {'k', {keycode::vars, false, Command::none, 2}}, {'u', {keycode::caret, false, Command::none, 2}},
    {'^', {keycode::caret, false, Command::none, 2}},
    {'p', {keycode::f6, false, Command::none, 1}},   {27, {keycode::esc, false, Command::none, 1}},
    {'\n', {keycode::exe, false, Command::none, 1}}, {'\r', {keycode::exe, false, Command::none, 1}},
};

int small(int ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch; }
}  // namespace

int code_for_char(int ch) {
  for (const CharKey& k : char_keys)
    if (k.ch == ch) return k.code;
  return ch;
}

Key key_for_char(int ch, int players) {
  Key key{ch, false};
  if (players != 2) {
    key.code = code_for_char(ch);
  } else {
    for (const VersusKey& k : versus_keys)
      if (k.ch == small(ch)) key = k.key;
  }
  key.typed = ch;
  return key;
}

Key key_for_arrow(int code, int players) { return {code, true, Command::none, players == 2 ? 2 : 1}; }

}  // namespace console
