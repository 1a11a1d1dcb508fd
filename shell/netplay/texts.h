// What a network match tells its players, in one table: the screens in the
// game's own style and French (21 characters a row), the line beside the
// screen and the page's messages, each looked up in the player's language
// where it is shown; and the command line's sentences, which stay English.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "console/language/catalogue.h"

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
inline constexpr const char* meeting_title = N_("  PARTIE EN RESEAU   ");
inline constexpr const char* waiting[] = {N_(" En attente d'un     "), N_(" adversaire sur :    ")};
// A host that has no address to show (the page, whose link says it all).
inline constexpr const char* waiting_here[] = {N_(" En attente d'un     "), N_(" adversaire...       ")};
inline constexpr const char* reaching = N_(" Connexion a :       ");
// A guest that has no address to show (the page, which reaches the page
// whose invitation it opened).
inline constexpr const char* reaching_here[] = {N_(" Connexion a l'autre "), N_(" joueur...           ")};
inline constexpr const char* greeting = N_(" Poignee de mains... ");
inline constexpr const char* give_up = N_(" [ESC] annule        ");
// A guest that gives up by itself: the seconds it goes on trying.
inline constexpr const char* giving_up_in = N_(" Abandon dans %s s   ");

// The screens that end a match early, each on rows 3 to 6 under the
// meeting's title, and the prompt on the last row.
inline constexpr const char* lost[] = {N_("  CONNEXION PERDUE   "), "                     ", N_(" Plus rien de l'autre"),
                                       N_(" joueur depuis 5 s.  ")};
inline constexpr const char* gone[] = {N_("  L'AUTRE JOUEUR     "), N_("  EST PARTI.         "), "                     ",
                                       "                     "};
inline constexpr const char* desync[] = {N_("  DESYNCHRONISATION  "), "                     ", N_(" Les deux parties ne "),
                                         N_(" sont plus les memes.")};
inline constexpr const char* any_key = N_(" Appuyez sur [EXE] ! ");

// Beside the screen: the round trip in ms and the input delay in ticks, as
// the key legend's entries are written.
inline constexpr const char* status = M_("ping:%sms retard:%s");
inline constexpr const char* status_no_ping = M_("ping:- retard:%s");
// The same when the packets go through a relay (TURN), not straight across.
inline constexpr const char* status_relayed = M_("ping:%sms retard:%s relais");
// Nothing from the other side for a second or more (5 s end the match):
// the seconds so far.
inline constexpr const char* status_waiting = M_("attente de l'autre joueur: rien depuis %s s");
inline constexpr const char* status_no_ping_relayed = M_("ping:- retard:%s relais");
// A host that turned a player away, with their version, then its own.
inline constexpr const char* turned_away = M_("Refus de GRONAK %s (ici %s)");

// The page's message line after a match that ended early: the command
// line's sentences, for a player rather than a terminal.
inline constexpr const char* page_refused = M_("L'autre joueur a GRONAK %s et celui-ci GRONAK %s : il faut la même version des deux côtés.");
inline constexpr const char* page_lost = M_("La connexion avec l'autre joueur est perdue (plus rien depuis 5 s).");
inline constexpr const char* page_gone = M_("L'autre joueur a quitté la partie.");
inline constexpr const char* page_desync = M_("Les parties des deux côtés ne sont plus les mêmes (désynchronisation au tic %s).");
inline constexpr const char* page_desync_elsewhere = M_("Les parties des deux côtés ne sont plus les mêmes (désynchronisation vue de l'autre côté).");
// The same words on both pages, as the page's own after 15 s (web/net.js).
inline constexpr const char* page_unreachable =
    M_("La connexion entre les deux pages ne s'est pas faite : jouez depuis le même réseau, ou passez par un point de rencontre.");

// The command line's sentences, after "gronak: ".
inline constexpr const char* cli_refused = "the other player has GRONAK %s and this is GRONAK %s: both need the same version";
inline constexpr const char* cli_unreachable =
    "cannot reach %s: no GRONAK answered there (is it waiting, with gronak --host, and its UDP port open to this machine?)";
inline constexpr const char* cli_busy = "cannot join %s: a match is under way there (its host takes one player at a time)";
inline constexpr const char* cli_lost = "the connection to the other player was lost (nothing heard for 5 s)";
inline constexpr const char* cli_gone = "the other player left the match";
inline constexpr const char* cli_desync = "the two sides' games differ (desync at tick %u)";
inline constexpr const char* cli_desync_elsewhere = "the two sides' games differ (desync, found by the other side)";
inline constexpr const char* cli_kept = "the match so far is in %s; gronak --replay plays it back";

}  // namespace netplay::texts
