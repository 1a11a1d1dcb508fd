// The program's entry and its main menu.
#include <array>

#include "console/console.h"
#include "fight/fight.h"
#include "fight/tuning.h"
#include "shell/qevmovie/qevmovie.h"
#include "shell/shell.h"

namespace shell {
namespace {

using console::gotoxy;
using console::locate;
using console::printf;

constexpr int key_esc = 1, key_exe = 28, key_up = 72, key_down = 80;
constexpr int marker = 219;

// Rows 1 to 7, 21 characters each: printed one after another, they fill the
// screen row by row. Row 3 depends on whether a game is in progress.
constexpr const char* menu_top[] = {"////// GRONAK ///////", "******* v1.0 ********"};
constexpr const char* menu_fight = "*   Fight !         X";
constexpr const char* menu_resume = "*   Retour au jeu   X";
constexpr const char* menu_bottom[] = {"*   Aide            |", "*   Credits         |",
                                       "*   Quitter         X", "*********************"};

constexpr int first_row = 3, last_row = 6;

}  // namespace

int menu_principal() {
  int posmenu = first_row;
  console::cls();
  for (const char* t : menu_top) printf(t);
  if (fight::level == 0) printf(menu_fight);
  if (fight::level != 0) printf(menu_resume);
  for (const char* t : menu_bottom) printf(t);
  gotoxy(3, posmenu);
  console::putch(marker);
  for (;;) {
    const int key = console::waitkey();
    if (key == key_esc) return 4;
    if (key == key_exe) return posmenu - first_row + 1;
    if (key == key_up || key == key_down) {
      locate(3, posmenu, " ");
      posmenu += key == key_up ? -1 : 1;
    }
    if (posmenu == last_row + 1) posmenu = first_row;
    if (posmenu == first_row - 1) posmenu = last_row;
    gotoxy(3, posmenu);
    console::putch(marker);
  }
}

void main() {
  qevmovie();
  for (;;) {
    switch (menu_principal()) {
      case 1: fight::fight(); break;
      case 2: help(); break;
      case 3: credits(); break;
      case 4: end(); return;
      default: break;
    }
  }
}

}  // namespace shell
