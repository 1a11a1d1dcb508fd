// The panic screen: a few ordinary calculations hide the fight until a key
// is pressed. Every row is 21 characters, so each fills its line and wraps.
#include "console/console.h"
#include "shell/shell.h"

namespace shell {
namespace {

constexpr int times_sign = 192;
constexpr int root_sign = 203;

// A piece is either a text or a character of the calculator's set.
struct Piece {
  const char* text;
  int code;
};

constexpr Piece calculations[] = {
    {"256", 0}, {nullptr, times_sign}, {"98               ", 0},
    {"                25088", 0},
    {"Ans", 0}, {nullptr, times_sign}, {"9                ", 0},
    {"               225792", 0},
    {nullptr, root_sign}, {"3+3                 ", 0},
    {"            4.7320508", 0},
};

}  // namespace

void pause() {
  console::cls();
  for (const Piece& p : calculations) {
    if (p.text) console::printf(p.text);
    if (!p.text) console::putch(p.code);
  }
  console::waitkey();
}

}  // namespace shell
