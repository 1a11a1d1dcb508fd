#include "console/gamepad.h"

#include "console/keymap.h"

namespace console::gamepad {

namespace {

// The four face buttons are the four strikes, Start [EXE], Back [ESC], either
// shoulder the panic key; the D-pad the arrows. Labels name the Xbox layout
// first, the PlayStation one after it where it differs.
const Button button_table[] = {
    {"dpup", "D-pad up", {keycode::up, true}},
    {"dpdown", "D-pad down", {keycode::down, true}},
    {"dpleft", "D-pad left", {keycode::left, true}},
    {"dpright", "D-pad right", {keycode::right, true}},
    {"a", "A (cross)", {keycode::ctrl, false}},
    {"b", "B (circle)", {keycode::optn, false}},
    {"x", "X (square)", {keycode::vars, false}},
    {"y", "Y (triangle)", {keycode::caret, false}},
    {"start", "Start", {keycode::exe, false}},
    {"back", "Back/Select", {keycode::esc, false}},
    {"leftshoulder", "LB (L1)", {keycode::f6, false}},
    {"rightshoulder", "RB (R1)", {keycode::f6, false}},
};

const StickDirection stick_table[] = {
    {"leftx", -1, {keycode::left, true}},
    {"leftx", +1, {keycode::right, true}},
    {"lefty", -1, {keycode::up, true}},
    {"lefty", +1, {keycode::down, true}},
};

// What the player's manual calls each key the game reads.
struct KeyName {
  Key key;
  const char* name;
};
constexpr KeyName key_names[] = {
    {{keycode::up, true}, "up"},          {{keycode::down, true}, "down"},   {{keycode::left, true}, "left"},
    {{keycode::right, true}, "right"},    {{keycode::ctrl, false}, "[CTRL]"}, {{keycode::optn, false}, "[OPTN]"},
    {{keycode::vars, false}, "[VARS]"},   {{keycode::caret, false}, "[^]"},   {{keycode::exe, false}, "[EXE]"},
    {{keycode::esc, false}, "[ESC]"},     {{keycode::f6, false}, "[F6]"},
};

const char* name_of(Key key) {
  for (const KeyName& k : key_names)
    if (k.key.code == key.code && k.key.extended == key.extended) return k.name;
  return "?";
}

}  // namespace

std::span<const Button> buttons() { return button_table; }
std::span<const StickDirection> stick() { return stick_table; }

std::string legend() {
  std::string out = "  D-pad or left stick  arrows\n";
  for (const Button& b : button_table) {
    if (b.key.extended) continue;  // the arrows, said above
    std::string line = std::string("  ") + b.label;
    line.resize(23, ' ');
    out += line + name_of(b.key) + "\n";
  }
  return out;
}

}  // namespace console::gamepad
