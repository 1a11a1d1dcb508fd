// The program's entry and its main menu.
#include "console/language/catalogue.h"
#include "console/console.h"
#include "fight/fight.h"
#include "fight/tuning.h"
#include "shell/marker.h"
#include "shell/qevmovie/qevmovie.h"
#include "shell/session.h"
#include "shell/shell.h"

namespace shell {
namespace {

using console::printf;
using console::tr;

// Rows 1 to 7, 21 characters each: printed one after another, they fill the
// screen row by row. Row 3 depends on whether a game is in progress.
constexpr const char* menu_top[] = {"////// GRONAK ///////", "******* v1.0 ********"};
constexpr const char* menu_fight = N_("*   Fight !         X");
constexpr const char* menu_resume = N_("*   Retour au jeu   X");
constexpr const char* menu_bottom[] = {N_("*   Aide            |"), N_("*   Credits         |"),
                                       N_("*   Quitter         X"), "*********************"};

constexpr int first_row = 3, last_row = 6;

}  // namespace

int menu_principal() {
  console::cls();
  for (const char* t : menu_top) printf(tr(t));
  if (fight::level == 0) printf(tr(menu_fight));
  if (fight::level != 0) printf(tr(menu_resume));
  for (const char* t : menu_bottom) printf(tr(t));
  const int row = choose_row(first_row, last_row);
  return row == 0 ? 4 : row - first_row + 1;  // [ESC] is taken as "Quitter"
}

void main() {
  // Which game this run plays, asked before anything else: a recording
  // says so first.
  fight::set_versus(console::versus());
  qevmovie();
  for (;;) {
    switch (menu_principal()) {
      case 1:
        fight::fight();
        if (fight::level == 0) Session::game_ended();  // lost or won: nothing to continue
        break;
      case 2: help(); break;
      case 3: credits(); break;
      case 4: end(); return;
      default: break;
    }
  }
}

}  // namespace shell
