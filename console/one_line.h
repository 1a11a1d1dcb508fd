// Text from outside as a one-line message quotes it, so that nothing a
// stranger types or names can break the line or drive the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// Whether `text` begins with one of Unicode's bidirectional controls in
// UTF-8 (U+202A to U+202E, U+2066 to U+2069): they reorder what a terminal
// shows after them, so that a name could pass for another.
inline bool starts_with_bidi_control(std::string_view text) {
  if (text.size() < 3 || text[0] != '\xE2') return false;
  const unsigned char second = static_cast<unsigned char>(text[1]), third = static_cast<unsigned char>(text[2]);
  return (second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

// A name (a command-line argument, a file name): control bytes (a newline,
// an escape sequence) and bidirectional controls become '?'; every other
// byte, UTF-8 included, stays.
inline std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (starts_with_bidi_control(text.substr(i))) {
      out += '?';
      i += 2;
    } else {
      out += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
    }
  }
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
