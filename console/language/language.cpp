/*
 * Works out which language to show from the environment and where its compiled catalogue lies
 * relative to the running program. locale_settings gathers the variables, choose_language walks
 * the preferences and asks its caller's has_catalogue about each candidate, and the path functions
 * build on program_folder. Nothing is cached, so each call looks again.
 */
#include "console/language/language.h"

#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace console {
namespace {

// Appended to program_folder(), in order of preference: the first readable file wins.
constexpr const char* catalogue_places[] = {"../share/locale/", "locale/"};

std::string catalogue_path(const char* place, std::string_view domain, std::string_view language) {
  return program_folder() + place + std::string(language) + "/LC_MESSAGES/" + std::string(domain) + ".mo";
}


// The names gettext tries for one entry, most specific first.
std::vector<std::string> candidates(std::string_view name) {
  // For "de_AT.UTF-8@euro" the results are de_AT@euro, de@euro, de_AT, de. The modifier is cut off
  // first because it follows the codeset.
  const std::size_t at = name.find('@');
  const std::string_view modifier = at == std::string_view::npos ? std::string_view() : name.substr(at);
  name = name.substr(0, at);
  name = name.substr(0, name.find('.'));  // the codeset says nothing of the language
  const std::string_view language = name.substr(0, name.find('_'));
  std::vector<std::string> out;
  auto add = [&](std::string_view a, std::string_view b) {
    std::string n = std::string(a) + std::string(b);
    // A plain "de" is both name and language, and is listed once.
    for (const std::string& o : out)
      if (o == n) return;
    if (!n.empty()) out.push_back(std::move(n));
  };
  if (!modifier.empty()) {
    add(name, modifier);
    add(language, modifier);
  }
  add(name, "");
  add(language, "");
  return out;
}

}  // namespace

LocaleSettings locale_settings() {
  LocaleSettings s;
  for (const char* value : {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")}) {
    // A variable set to nothing counts as unset, so the next one decides.
    if (value && *value) {
      s.messages = value;
      break;
    }
  }
  // Asked of the C library without changing the program's locale: the
  // same test setlocale makes, every category at once.
  if (!s.messages.empty()) {
    const locale_t all = ::newlocale(LC_ALL_MASK, "", nullptr);
    // A locale the system cannot load ends up like none at all: choose_language then returns the
    // source language.
    if (all == nullptr) s.messages.clear();
    if (all != nullptr) ::freelocale(all);
  }
  const char* language = std::getenv("LANGUAGE");
  s.language = language ? language : "";
  return s;
}

std::string choose_language(const LocaleSettings& settings, std::string_view source,
                            const std::function<bool(const std::string&)>& has_catalogue) {
  const std::string& locale = settings.messages;
  // gettext translates nothing in C and POSIX, whatever LANGUAGE says (but
  // C.UTF-8 is a locale like any other to it).
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::string(source);
  // A LANGUAGE list replaces the locale's own name instead of preceding it.
  std::string_view list = settings.language.empty() ? std::string_view(locale) : std::string_view(settings.language);
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    if (entry == "C" || entry == "POSIX") return std::string(source);
    for (const std::string& name : candidates(entry)) {
      // The source language needs no catalogue, so it ends the search: with source "fr", the list
      // "fr_CA:de" tries fr_CA, then stops at fr before de.
      if (name == source) return name;
      if (has_catalogue(name)) return name;
    }
  }
  return std::string(source);
}

std::string program_folder() {
  std::vector<char> path(4096);
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0 || path[0] != '/') return {};
  // readlink adds no terminating NUL, so the length comes from n.
  const std::string self(path.data(), static_cast<std::size_t>(n));
  // Keeps the final slash, which the relative places rely on.
  return self.substr(0, self.rfind('/') + 1);
}

std::string installed_catalogue(std::string_view domain, std::string_view language) {
  // With no folder the places would resolve against the working directory.
  if (program_folder().empty()) return {};
  for (const char* place : catalogue_places) {
    std::string path = catalogue_path(place, domain, language);
    if (::access(path.c_str(), R_OK) == 0) return path;
  }
  return {};
}

// Gives the preferred path without checking that a file is there.
std::string catalogue_place(std::string_view domain, std::string_view language) {
  return catalogue_path(catalogue_places[0], domain, language);
}

}  // namespace console
