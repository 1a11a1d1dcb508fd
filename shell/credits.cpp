// The credits: the logo again, then the names scroll up from the bottom row.
#include <iterator>

#include "console/language/catalogue.h"
#include "console/console.h"
#include "shell/qevmovie/qevmovie.h"
#include "shell/shell.h"

namespace shell {
namespace {

using console::gotoxy;
using console::printf;

// Every line is 20 characters and a newline: printed on row 8 it never wraps,
// and its newline scrolls the screen up by one row.
constexpr const char* first_part[] = {
    N_("Programmation et    \n"),
    N_("graphisme:          \n"),
    "               KraTK\n",
    "                    \n",
    "                    \n",
    N_("Testing:            \n"),
    "             Bip-Bop\n",
    "                    \n",
    "                    \n",
    N_("Remerciements:      \n"),
    "                    \n",
    "               Octet\n",
    N_("pour BmpForge       \n"),
    "                    \n",
    "              Nibble\n",
    N_("pour CalcAsm qui m'a\n"),
    N_("beaucoup servi !    \n"),
    "                    \n",
    "                    \n",
    "                    \n",
    "                    \n",
    "                    \n",
    " GRONAK version 1.00\n",
    " (c)2003 QEV studios\n",
    "     QEV studios    \n",
    "                    \n",
    "                    \n",
};

// The first line of this part follows the first stop without a pause.
constexpr const char* second_part[] = {
    N_("E-mail: qev.studios@\n"),
    "        example.com \n",
    "                    \n",
    "ICQ: 555-0142       \n",
    "       (KraTK)      \n",
    "                    \n",
};

constexpr const char* final_screen[] = {
    "                    \n",
    N_("   GRONAK 1.00 est  \n"),
    N_("    disponible sur  \n"),
    "   www.example.org  \n",
    N_("    LE site de la   \n"),
    N_("      Graph 100     \n"),
};

// The pause between two lines is busy work on the screen itself: 300 blanks
// written at the top-left corner, then the time those writes take.
constexpr int pause_writes = 300;

void pause_between_lines() {
  for (int i = 0; i < pause_writes; ++i) console::locate(1, 1, " ");
  console::wait_writes(pause_writes);
}

void scroll_in(const char* line) {
  pause_between_lines();
  gotoxy(1, 8);
  printf(console::tr(line));
}

// Keys pressed during the scroll must not end a stop: they are read, echoed
// where the cursor stands, and the stop then waits for a fresh key.
void stop() {
  while (console::kbhit()) console::getche();
  console::waitkey();
}

}  // namespace

void credits() {
  qevmovie();
  console::cls();
  gotoxy(1, 8);
  for (const char* line : first_part) scroll_in(line);
  stop();
  printf(console::tr(second_part[0]));
  for (int i = 1; i < static_cast<int>(std::size(second_part)); ++i) scroll_in(second_part[i]);
  stop();
  console::cls();
  for (const char* line : final_screen) printf(console::tr(line));
  console::waitkey();
}

}  // namespace shell
