// Small helpers of the fuzz entry points.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

// True for a message a terminal prints as one line: not empty, and no
// control byte (a newline, an escape sequence) taken from the input.
inline bool one_clean_line(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) return false;
  }
  return true;
}

// Bytes as a fault message can show them: printable ASCII as itself, the
// rest as \xNN.
inline std::string shown(std::string_view s) {
  constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127 && b != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 15];
    }
  }
  return out;
}

}  // namespace fuzz
