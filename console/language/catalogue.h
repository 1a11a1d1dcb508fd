// console/language/: words: the catalogue reader (catalogue) and the choice
// of a language from the player's settings (language). It uses the standard
// library alone; the game's half, which languages GRONAK speaks and --lang,
// is shell/language.*.
//
// Texts in the player's language: a message catalogue as GNU gettext's
// msgfmt compiles it (a .mo file), and the lookup every shown text goes
// through. A text is written in the game's own language where it is used,
// marked for xgettext, and looked up where it is shown; with no catalogue
// it is shown as it is written.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Marks a text of the 21 x 8 screen where it is written, for xgettext: its
// translation keeps its width, its newline and its frame (the build's .pot
// says so to the translator, and a test holds every catalogue to it).
#define N_(text) text
// Marks a message shown beside the screen (a notice in the terminal's
// legend line, the window's title, the page's message line): one line.
#define M_(text) text

namespace console {

class Catalogue {
 public:
  Catalogue() = default;
  // Texts and their translations, in any order (the page hands them over).
  explicit Catalogue(std::vector<std::pair<std::string, std::string>> entries);
  // Reads a compiled catalogue; nothing, with a one-line reason, when the
  // bytes are not one. Its texts must be UTF-8 (or ASCII).
  static std::optional<Catalogue> from_mo(std::string_view bytes, std::string& error);
  // The translation of `text`, or null when the catalogue has none.
  const char* find(std::string_view text) const;
  // Every text and its translation, in the order of the texts.
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The largest catalogue read: a few hundred texts take a few kilobytes.
inline constexpr std::size_t max_catalogue_bytes = 1 << 20;

// Reads the catalogue at `path`, or nothing with a one-line reason.
std::optional<Catalogue> read_catalogue(const std::string& path, std::string& error);

// The catalogue the shown texts go through from now on; null: none, every
// text as it is written.
void use_catalogue(std::shared_ptr<const Catalogue> catalogue);
const std::shared_ptr<const Catalogue>& catalogue();

// `text` in the catalogue's language, or as it is written where it has no
// translation. Valid until the catalogue changes.
const char* tr(const char* text);

// A translated message with its blanks filled: each %s of `format` takes the
// next of `values`, %i likewise, %% is one %. The format is the catalogue's,
// which msgfmt --check holds to the same directives as the original.
std::string fill(const char* format, std::initializer_list<std::string_view> values);

}  // namespace console
