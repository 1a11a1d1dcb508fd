#include "console/language/catalogue.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "console/one_line.h"

namespace console {
namespace {

// The .mo layout (GNU gettext's "The Format of GNU MO Files"): a magic
// number in the writer's byte order, a revision, the number of strings, and
// the offsets of two tables of (length, offset) pairs, one for the texts and
// one for their translations, each string followed by a NUL.
constexpr std::uint32_t magic = 0x950412de;
constexpr std::uint32_t swapped_magic = 0xde120495;

struct Reader {
  std::string_view bytes;
  bool swap = false;

  std::optional<std::uint32_t> word(std::size_t at) const {
    if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
    std::uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    return swap ? __builtin_bswap32(w) : w;
  }
  // The string of table entry `i`, which must lie inside the file and end
  // in a NUL.
  std::optional<std::string_view> string(std::uint32_t table, std::uint32_t i) const {
    const auto length = word(std::size_t{table} + 8u * i), offset = word(std::size_t{table} + 8u * i + 4);
    if (!length || !offset || *offset > bytes.size() || bytes.size() - *offset <= *length) return std::nullopt;
    if (bytes[*offset + *length] != '\0') return std::nullopt;
    return bytes.substr(*offset, *length);
  }
};

// The charset the header's Content-Type names, lower case; empty if none.
std::string charset_of(std::string_view header) {
  constexpr std::string_view key = "charset=";
  const std::size_t at = header.find(key);
  if (at == std::string_view::npos) return {};
  std::string name(header.substr(at + key.size(), header.find_first_of(" ;\n", at + key.size()) - at - key.size()));
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name;
}

std::shared_ptr<const Catalogue>& current() {
  static std::shared_ptr<const Catalogue> c;
  return c;
}

}  // namespace

Catalogue::Catalogue(std::vector<std::pair<std::string, std::string>> entries) : entries_(std::move(entries)) {
  std::sort(entries_.begin(), entries_.end());
}

std::optional<Catalogue> Catalogue::from_mo(std::string_view bytes, std::string& error) {
  Reader r{bytes};
  const auto m = r.word(0);
  if (!m || (*m != magic && *m != swapped_magic)) {
    error = "not a compiled message catalogue (.mo)";
    return std::nullopt;
  }
  r.swap = *m == swapped_magic;
  const auto revision = r.word(4), count = r.word(8), texts = r.word(12), translations = r.word(16);
  if (!revision || !count || !texts || !translations) {
    error = "a message catalogue cut short";
    return std::nullopt;
  }
  // Revisions 0 and 1 share this layout; 1 only adds strings this reader
  // has no use for.
  if (*revision >> 16 > 1) {
    error = "a message catalogue of revision " + std::to_string(*revision >> 16) + ", newer than this reader";
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto text = r.string(*texts, i), translation = r.string(*translations, i);
    if (!text || !translation) {
      error = "a message catalogue with a string outside the file (entry " + std::to_string(i) + ")";
      return std::nullopt;
    }
    if (text->empty()) {
      const std::string charset = charset_of(*translation);
      if (!charset.empty() && charset != "utf-8" && charset != "ascii" && charset != "us-ascii") {
        error = "a message catalogue in " + excerpt(charset) + ", not UTF-8";
        return std::nullopt;
      }
      continue;  // the header, which no shown text is
    }
    // A plural entry's forms are parted by NULs: the first is the text.
    entries.emplace_back(text->substr(0, text->find('\0')), translation->substr(0, translation->find('\0')));
  }
  return Catalogue(std::move(entries));
}

const char* Catalogue::find(std::string_view text) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), text,
                                   [](const auto& entry, std::string_view t) { return entry.first < t; });
  if (at == entries_.end() || at->first != text) return nullptr;
  return at->second.c_str();
}

std::optional<Catalogue> read_catalogue(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read '" + one_line(path) + "': " + std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes(max_catalogue_bytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > max_catalogue_bytes) {
    error = one_line(path) + ": larger than a message catalogue can be";
    return std::nullopt;
  }
  auto c = Catalogue::from_mo(bytes, error);
  if (!c) error = one_line(path) + ": " + error;
  return c;
}

void use_catalogue(std::shared_ptr<const Catalogue> catalogue) { current() = std::move(catalogue); }

const std::shared_ptr<const Catalogue>& catalogue() { return current(); }

const char* tr(const char* text) {
  const auto& c = current();
  if (!c) return text;
  const char* found = c->find(text);
  return found ? found : text;
}

std::string fill(const char* format, std::initializer_list<std::string_view> values) {
  std::string out;
  auto next = values.begin();
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else if (p[0] == '%' && (p[1] == 's' || p[1] == 'i')) {
      if (next != values.end()) out += *next++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace console
