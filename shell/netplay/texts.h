// What a network match tells its players, in one table: the screens in the
// game's own style and French (21 characters a row), the line beside the
// screen, and the command line's sentences, which stay English.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace netplay::texts {

// A text with each %s, %d or %u in turn replaced by the next of `values`
// (the page's build has no printf to spare).
inline std::string fill(std::string_view format, std::initializer_list<std::string> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const bool slot = format[i] == '%' && i + 1 < format.size() && std::string_view("sdu").find(format[i + 1]) != std::string_view::npos;
    if (!slot) {
      out += format[i];
      continue;
    }
    if (next != values.end()) out += *next++;
    ++i;
  }
  return out;
}

// The screen while the two sides meet: its title, then for a host the lines
// above its addresses, for a guest the line above the host it reaches.
inline constexpr const char* meeting_title = "  PARTIE EN RESEAU   ";
inline constexpr const char* waiting[] = {" En attente d'un     ", " adversaire sur :    "};
// A host that has no address to show (the page, whose link says it all).
inline constexpr const char* waiting_here[] = {" En attente d'un     ", " adversaire...       "};
inline constexpr const char* reaching = " Connexion a :       ";
inline constexpr const char* greeting = " Poignee de mains... ";
inline constexpr const char* give_up = " [ESC] annule        ";

// The screens that end a match early, each on rows 2 to 5, and the prompt.
inline constexpr const char* lost[] = {"  CONNEXION PERDUE   ", "                     ", " Plus rien de l'autre",
                                       " joueur depuis 5 s.  "};
inline constexpr const char* gone[] = {"  L'AUTRE JOUEUR     ", "  EST PARTI.         ", "                     ",
                                       "                     "};
inline constexpr const char* desync[] = {"  DESYNCHRONISATION  ", "                     ", " Les deux parties ne ",
                                         " sont plus les memes."};
inline constexpr const char* any_key = " Appuyez sur [EXE] ! ";

// Beside the screen: the round trip in ms and the input delay in ticks, as
// the key legend's entries are written.
inline constexpr const char* status = "ping:%dms delay:%d";
inline constexpr const char* status_no_ping = "ping:- delay:%d";
// A host that turned a player away, with their version, then its own.
inline constexpr const char* turned_away = "Turned away GRONAK %s (this is %s)";

// The command line's sentences, after "gronak: ".
inline constexpr const char* cli_refused = "the other player has GRONAK %s and this is GRONAK %s: both need the same version";
inline constexpr const char* cli_unreachable = "cannot reach %s: no GRONAK answered there";
inline constexpr const char* cli_lost = "the connection to the other player was lost (nothing heard for 5 s)";
inline constexpr const char* cli_gone = "the other player left the match";
inline constexpr const char* cli_desync = "the two sides' games differ (desync at tick %u)";
inline constexpr const char* cli_desync_elsewhere = "the two sides' games differ (desync, found by the other side)";
inline constexpr const char* page_unreachable = "the other page could not be reached";
inline constexpr const char* cli_kept = "the match so far is in %s; gronak --replay plays it back";

}  // namespace netplay::texts
