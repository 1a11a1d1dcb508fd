#include "console/keymap.h"

#include "console/catalogue.h"

namespace console {

const char* const key_legend = "c:CTRL o:OPTN v:VARS u:^ p:F6 Enter:EXE Esc:ESC";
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
}  // namespace

int code_for_char(int ch) {
  for (const CharKey& k : char_keys)
    if (k.ch == ch) return k.code;
  return ch;
}

}  // namespace console
