// Whole numbers typed by the player: on the command line and in the page's
// URL, with the same ranges and the same words in the messages.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace shell {

// The whole of `text` as a number from `low` to `high`, or nothing: no sign
// that the type does not take, no blank, no trailing characters.
template <class T>
std::optional<T> parse_number(std::string_view text, T low, T high) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

inline constexpr int max_speed_percent = 1000;
inline constexpr const char* speed_values = "a whole number from 0 to 1000";
inline constexpr const char* seed_values = "a whole number from 0 to 4294967295";

inline std::optional<int> parse_speed(std::string_view text) {
  return parse_number<int>(text, 0, max_speed_percent);
}
inline std::optional<std::uint32_t> parse_seed(std::string_view text) {
  return parse_number<std::uint32_t>(text, 0, UINT32_MAX);
}

}  // namespace shell
