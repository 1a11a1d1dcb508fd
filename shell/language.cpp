/*
 * Builds the list of languages once from the build's own list and switches the game's texts among
 * them. The name checks and the list for messages read languages(), so a name counts only when
 * that list holds it. Choosing from the environment also asks for an installed catalogue, which
 * use_language then loads.
 */
#include "shell/language.h"

#include <memory>

#include "console/language/catalogue.h"
#include "console/language/language.h"

#ifndef GRONAK_LANGUAGES
#error "the build names the languages of the catalogues (po/LINGUAS)"
#endif

namespace shell {

const std::vector<std::string>& languages() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out{source_language};
    const std::string_view built = GRONAK_LANGUAGES;
    for (std::size_t at = 0; at < built.size();) {
      std::size_t end = built.find(' ', at);
      if (end == std::string_view::npos) end = built.size();
      // A run of spaces adds no empty name: "en  de" gives en, then de.
      if (end > at) out.emplace_back(built.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }();
  return all;
}

bool is_language(std::string_view name) {
  for (const std::string& l : languages())
    if (l == name) return true;
  return false;
}

std::optional<std::string> language_named(std::string_view name) {
  // The language is what comes before the territory, the codeset or the
  // modifier (ll_TT.codeset@modifier), or a tag's region (ll-TT).
  const std::string_view language = name.substr(0, name.find_first_of("_.@-"));
  std::string lower;
  // Only ASCII capitals are folded, whatever the C locale: "EN_us.UTF-8" is cut to "EN" and
  // becomes "en".
  for (const char c : language) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower.empty() || !is_language(lower)) return std::nullopt;
  return lower;
}

std::string languages_named() {
  const auto& all = languages();
  std::string out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Of three names, the second follows ", " and the last " or "; a single name gets neither.
    if (i > 0) out += i + 1 == all.size() ? " or " : ", ";
    out += all[i];
  }
  return out;
}

std::string language_from_environment() {
  return console::choose_language(console::locale_settings(), source_language, [](const std::string& name) {
    return is_language(name) && !console::installed_catalogue(text_domain, name).empty();
  });
}

bool use_language(const std::string& language, std::string& error) {
  // Dropped before anything can fail, so each return of false below leaves the source texts in
  // use.
  console::use_catalogue(nullptr);
  if (language == source_language) return true;
  const std::string path = console::installed_catalogue(text_domain, language);
  if (path.empty()) {
    error = "the catalogue of '" + language + "' is not installed (" + console::catalogue_place(text_domain, language) +
            ")";
    return false;
  }
  auto catalogue = console::read_catalogue(path, error);
  if (!catalogue) return false;
  console::use_catalogue(std::make_shared<const console::Catalogue>(std::move(*catalogue)));
  return true;
}

}  // namespace shell
