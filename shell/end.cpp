// The exit screen.
#include "console/language/catalogue.h"
#include "console/console.h"
#include "fight/tuning.h"
#include "shell/session.h"
#include "shell/shell.h"

namespace shell {
namespace {

// Six rows of 20 characters and a newline, then one of 21 that ends on row 7.
constexpr const char* exit_screen[] = {
    " GRONAK version 1.00\n",
    "(c) 2003 QEV studios\n",
    "     QEV studios    \n",
    "                    \n",
    N_("E-mail: qev.studios@\n"),
    "        example.com \n",
    "ICQ: 555-0142 (KraTK)",
};

}  // namespace

void end() {
  // The player quits: a game in progress (the menu offered "Retour au jeu")
  // is kept to continue at that menu, as an interrupted one is; otherwise
  // there is nothing to continue.
  if (fight::level != 0)
    Session::game_left();
  else
    Session::game_ended();
  console::cls();
  for (const char* t : exit_screen) console::printf(console::tr(t));
  console::waitkey();
}

}  // namespace shell
