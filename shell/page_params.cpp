/*
 * Reads the page's settings from the URL's query in two steps: the loop keeps the raw text of each
 * known parameter, then each is checked, and a bad one adds to the message while its default
 * stays.
 */
#include "shell/page_params.h"

#include "console/language/catalogue.h"
#include "console/one_line.h"
#include "shell/numbers.h"

namespace shell {

PageParams parse_page_params(std::string_view query, std::string& error) {
  error.clear();
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  PageParams params;
  // Empty means absent, which is no error; "seed=" or a bare "seed" is present with an empty value
  // and is refused.
  std::optional<std::string_view> speed, seed, versus;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    // Overwriting makes the last one count, and an earlier bad value then goes unreported.
    if (name == "speed") speed = value;
    if (name == "seed") seed = value;
    if (name == "versus") versus = value;
  }
  auto bad = [&](const char* name, std::string_view value, const char* values, const char* fallback) {
    // Both bad: both named on the one line, so that one fix is not followed by
    // news of the other.
    using console::tr;
    if (!error.empty()) error += tr(M_(" ; "));
    error += console::fill(tr(M_("valeur refusée pour %s : '%s' (%s) ; %s")),
                           {name, console::excerpt(value), tr(values), tr(fallback)});
  };
  // The order of these blocks, not the URL's, sets the order of the messages.
  if (speed) {
    if (const auto v = parse_speed(*speed))
      params.speed_percent = *v;
    else
      bad("speed", *speed, M_("un nombre entier de 0 à 1000"), M_("vitesse 100"));
  }
  if (seed) {
    if (const auto v = parse_seed(*seed))
      params.seed = *v;
    else
      bad("seed", *seed, M_("un nombre entier de 0 à 4294967295"), M_("graine tirée de l'horloge"));
  }
  if (versus) {
    if (*versus == "1" || *versus == "0")
      params.versus = *versus == "1";
    else
      bad("versus", *versus, M_("1 pour deux joueurs, 0 pour un seul"), M_("partie contre l'ordinateur"));
  }
  return params;
}

}  // namespace shell
