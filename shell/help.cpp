// The help: a small menu, two pages of commands and four of special moves.
#include "console/language/catalogue.h"
#include "console/console.h"
#include "console/keymap.h"
#include "fight/fight.h"
#include "shell/marker.h"
#include "shell/shell.h"

namespace shell {
namespace {

using console::printf;
namespace key = console::keycode;

// One state per screen, plus leaving the help.
enum Screen { menu, commands_1, commands_2, moves_1, moves_2, moves_3, moves_4, leave, none };

// Seven texts of 21 characters each: printed one after another they fill
// rows 1 to 7. Column 21 of rows 3 to 6 tells which arrows lead on.
constexpr const char* screens[7][7] = {
    {"////// GRONAK ///////", N_("******* Aide ********"), N_("*   Commandes       X"),
     N_("*   Coups speciaux  |"), N_("*   Retour          |"), "*                   X",
     "*********************"},
    {"////// GRONAK ///////", N_("***** Commandes *****"), N_("*[DRTE] Deplacement X"),
     N_("*[GCHE] Deplacement |"), N_("*[CTRL] Coup de tete|"), N_("*[OPTN] Poing       v"),
     "*********************"},
    {"////// GRONAK ///////", N_("***** Commandes *****"), N_("*[VARS] Coup de pied^"),
     N_("*[^] Pied a la tete |"), N_("*[ESC] Menu princ.  |"), N_("*[F6] Touche paniqueX"),
     "*********************"},
    {"////// GRONAK ///////", N_("** Coups speciaux ***"), "*[CTRL][CTRL][CTRL] X",
     N_("*L'ennemi est K.O.  |"), N_("*Force : 2          |"), "*                   v",
     "*********************"},
    {"////// GRONAK ///////", N_("** Coups speciaux ***"), "*[CTRL][OPTN][VARS] ^",
     N_("*L'ennemi est ejecte|"), N_("*Force : 3          |"), "*                   v",
     "*********************"},
    {"////// GRONAK ///////", N_("** Coups speciaux ***"), "*[CTRL][OPTN][^]    ^",
     N_("*L'ennemi vole      |"), N_("*Force : 4          |"), "*                   v",
     "*********************"},
    {"////// GRONAK ///////", N_("** Coups speciaux ***"), "*[OPTN][OPTN][^]    ^",
     N_("*L'ennemi           |"), N_("*tourbillonne       |"), N_("*Force : 5          X"),
     "*********************"},
};

// The two pages of commands in a versus match: after each calculator key,
// player 1's key under J1 and player 2's under J2, or the key both share.
constexpr const char* versus_commands[2][7] = {
    {"////// GRONAK ///////", N_("*** Commandes J1 J2 *"), N_("*[DRTE] Droite f  l X"),
     N_("*[GCHE] Gauche s  j |"), N_("*[CTRL] Tete   r  i |"), N_("*[OPTN] Poing  t  o v"),
     "*********************"},
    {"////// GRONAK ///////", N_("*** Commandes J1 J2 *"), N_("*[VARS] Pied   d  k ^"),
     N_("*[^] Pied-tete e  u |"), N_("*[ESC] Menu     Esc |"), N_("*[F6] Panique    p  X"),
     "*********************"},
};

// Where the arrows lead from each page; `none` means the key is ignored.
struct PageLinks {
  Screen up, down;
};
constexpr PageLinks page_links[7] = {
    {none, none},               // the menu has its own keys
    {none, commands_2},         // commands, page 1
    {commands_1, none},         // commands, page 2
    {none, moves_2},            // special moves, page 1
    {moves_1, moves_3},         // special moves, page 2
    {moves_2, moves_4},         // special moves, page 3
    {moves_3, none},            // special moves, page 4
};

// [EXE] in the menu, by the marked row 3, 4 or 5.
constexpr Screen menu_entries[] = {commands_1, moves_1, leave};
constexpr int first_row = 3, last_row = 5;

void draw(Screen s) {
  console::cls();
  const bool two_players = fight::versus() && (s == commands_1 || s == commands_2);
  for (const char* t : two_players ? versus_commands[s - commands_1] : screens[s]) printf(console::tr(t));
}

// The menu is always entered afresh: redrawn, marker on "Commandes".
Screen help_menu() {
  draw(menu);
  const int row = choose_row(first_row, last_row);
  return row == 0 ? leave : menu_entries[row - first_row];
}

// A page waits for a key it lists; every other key leaves it as it is.
Screen page(Screen s) {
  draw(s);
  for (;;) {
    const int code = console::waitkey();
    if (code == key::esc) return menu;
    const Screen next = code == key::up     ? page_links[s].up
                        : code == key::down ? page_links[s].down
                                            : none;
    if (next != none) return next;
  }
}

}  // namespace

void help() {
  Screen s = menu;
  while (s != leave) s = s == menu ? help_menu() : page(s);
}

}  // namespace shell
