// Text from outside as a one-line message quotes it, so that nothing a
// stranger types or names can break the line or drive the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// A name (a command-line argument, a file name): control bytes (a newline,
// an escape sequence) become '?'; every other byte, UTF-8 included, stays.
inline std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

// A piece of bad input (a word of a recording, a URL parameter's value):
// short, and anything outside printable ASCII as '?'.
inline std::string excerpt(std::string_view text) {
  constexpr std::size_t longest = 40;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < longest; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  }
  if (text.size() > longest) out += "...";
  return out;
}

}  // namespace console
