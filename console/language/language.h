// Which language the player's settings ask for, read as GNU gettext reads
// them, so that the game speaks what every other program on the machine
// speaks: LC_ALL, else LC_MESSAGES, else LANG names the locale (one the
// machine has, or none counts, as setlocale would have it); in the C and
// POSIX locales the texts stay as they are written; otherwise LANGUAGE, a
// list parted by colons, comes first where it is set.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace console {

struct LocaleSettings {
  std::string messages;  // the locale of messages ("en_US.UTF-8"); empty: C
  std::string language;  // LANGUAGE as it is set, or empty
};

// The process's own settings. A locale the machine lacks counts as none,
// as it does for setlocale(LC_ALL, ""), which takes all of them or nothing.
LocaleSettings locale_settings();

// The language to show: the first of the settings' languages that is
// `source` (the one the texts are written in) or has a catalogue, trying
// each as gettext does ("pt_BR@x" as pt_BR@x, pt@x, pt_BR, pt, its codeset
// dropped); `source` when none has. `has_catalogue` answers for a
// language's name ("en", "pt_BR").
std::string choose_language(const LocaleSettings& settings, std::string_view source,
                            const std::function<bool(const std::string&)>& has_catalogue);

// The program's own folder, from /proc/self/exe, with its final '/'; empty
// when it cannot be told. Files installed with the program are found from
// it, never from the current folder, where anyone may put a file.
std::string program_folder();

// The catalogue of `domain` in `language` installed with the program:
// PREFIX/share/locale/LANGUAGE/LC_MESSAGES/DOMAIN.mo beside PREFIX/bin (in
// the Debian package /usr/share/locale beside /usr/games), or under
// locale/ beside the program in the build tree. Empty when there is none.
std::string installed_catalogue(std::string_view domain, std::string_view language);
// Where it is looked for first, for a message saying it is not there.
std::string catalogue_place(std::string_view domain, std::string_view language);

}  // namespace console
