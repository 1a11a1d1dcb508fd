// The languages GRONAK speaks: its own French, in which every text is
// written, and those of its catalogues (po/LINGUAS), chosen as GNU programs
// choose or by --lang. The catalogue reader and the reading of the
// settings are console/language/.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The language the texts are written in, which needs no catalogue.
inline constexpr const char* source_language = "fr";
// The catalogues' domain: PREFIX/share/locale/LL/LC_MESSAGES/gronak.mo.
inline constexpr const char* text_domain = "gronak";

// Every language there is, the source first.
const std::vector<std::string>& languages();
bool is_language(std::string_view name);
// The language a name given by the player means: a language in any case
// (EN), or a locale's name of one (en_US, en_GB.UTF-8, fr-CA); nothing when
// it names none there is.
std::optional<std::string> language_named(std::string_view name);
// The languages for a message: "fr or en", "fr, en or de".
std::string languages_named();

// The language the player's settings ask for (console/language/language.h).
std::string language_from_environment();

// The game's texts in `language` from now on. False, with a one-line
// reason, when its catalogue cannot be read; the texts then stay French.
bool use_language(const std::string& language, std::string& error);

}  // namespace shell
