/*
 * Makes, reads and shows meeting codes, and turns a Message into its text lines and back. The same
 * check, valid, stands at both ends: write runs it before it builds a text, and parse runs it last
 * on what it has gathered, so a message with a field out of bounds is neither sent nor accepted.
 * The description travels in base64, since its own line breaks would otherwise part the message's
 * lines. Functions here keep no state between calls, and answer bad input with an empty string or
 * nullopt.
 */
#include "console/netplay/meeting.h"

#include <algorithm>
#include <array>
#include <utility>

namespace console::net::meeting {
namespace {

constexpr std::string_view base64_digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three bytes at a time as a 24-bit number and writes it as four 6-bit digits. A short last
// group is filled with zero bits, and n bytes give n + 1 digits before the '=': "GR" is 0x475200,
// digits 17, 53 and 8, so "R1I=".
std::string to_base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k)
      v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      out += k <= n ? base64_digits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::optional<std::string> from_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Digit values by byte, -1 for what is no digit. The index goes through unsigned char, as a
  // plain char may be negative.
  std::array<int, 256> value{};
  value.fill(-1);
  for (std::size_t i = 0; i < base64_digits.size(); ++i) value[static_cast<unsigned char>(base64_digits[i])] = static_cast<int>(i);
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding may stand only in the last two places of the last group. Each '=' still shifts v,
      // so that the bytes keep their places, and takes one byte off the output: "R1I=" gives two.
      if (c == '=' && last && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      if (pad > 0) return std::nullopt;  // a digit after '='
      const int d = value[static_cast<unsigned char>(c)];
      if (d < 0) return std::nullopt;
      v = v << 6 | static_cast<std::uint32_t>(d);
    }
    for (int k = 0; k < 3 - pad; ++k) out += static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
  }
  return out;
}

bool is_hex_id(std::string_view s) {
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool is_version(std::string_view s) {
  if (s.empty() || s.size() > 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '+' ||
          c == '~' || c == '-'))
      return false;
  return true;
}

// A description is SDP: printable ASCII lines ended by CRLF or LF.
bool is_sdp(std::string_view s) {
  if (s.empty() || s.size() > max_sdp) return false;
  for (char c : s)
    if (!((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n')) return false;
  return true;
}

// In the order of Message::Kind: write indexes this by the kind and parse casts the index back, so
// the two must change together.
constexpr std::array<std::string_view, 3> kind_names = {"offer", "answer", "full"};

bool is_key(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Fields that a kind does not use must be empty, not merely ignored: write would leave them out,
// and the message read back would differ from the one given.
bool valid(const Message& m) {
  const bool has_sdp = m.kind != Message::Kind::full;
  const bool is_answer = m.kind == Message::Kind::answer;
  return is_version(m.game) && is_hex_id(m.id) && (is_answer ? is_hex_id(m.to) : m.to.empty()) &&
         (has_sdp ? is_sdp(m.sdp) : m.sdp.empty()) && (m.watch.empty() || (!is_answer && is_key(m.watch)));
}

}  // namespace

std::string make_code(std::span<const std::uint8_t, code_length> random) {
  std::string code;
  // 256 is not a multiple of 31: the small bias (a letter or digit 9 in 8
  // times as likely as another) costs less than a bit of the code's 39.
  for (std::uint8_t byte : random) code += alphabet[byte % alphabet.size()];
  return show_code(code);
}

std::optional<std::string> read_code(std::string_view typed) {
  while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t')) typed.remove_prefix(1);
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.remove_suffix(1);
  std::string code;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    char c = typed[i];
    // The dash is skipped only as the fifth character after trimming; anywhere else it reaches the
    // alphabet test below and the code is refused.
    if (c == '-' && i == 4 && code.size() == 4) continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The length test stops a ninth character before it is added; codes too short are caught after
    // the loop.
    if (alphabet.find(c) == std::string_view::npos || code.size() == code_length) return std::nullopt;
    code += c;
  }
  if (code.size() != code_length) return std::nullopt;
  return code;
}

// Needs at least four characters: substr(4) throws on a shorter code.
std::string show_code(std::string_view code) {
  return std::string(code.substr(0, 4)) + "-" + std::string(code.substr(4));
}

std::string topic(std::string_view code, std::string_view leaf) {
  return "gronak/1/" + std::string(code) + "/" + std::string(leaf);
}

std::string write(const Message& message) {
  if (!valid(message)) return "";
  std::string out(first_line);
  out += "\nkind ";
  out += kind_names[static_cast<std::size_t>(message.kind)];
  out += "\ngame " + message.game + "\nid " + message.id;
  if (message.kind == Message::Kind::answer) out += "\nto " + message.to;
  if (message.kind != Message::Kind::full) out += "\nsdp " + to_base64(message.sdp);
  if (!message.watch.empty()) out += "\nwatch " + message.watch;
  out += "\n";
  // The fields' own bounds do not ensure this: a description of max_sdp, 12288 bytes, is already
  // 16384 in base64, all of max_message before any other line.
  return out.size() <= max_message ? out : "";
}

std::optional<Message> parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > max_message) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.empty() || text.back() != '\n') return std::nullopt;
  // With the final line break gone, the last line is the one where find gives npos, and the loop
  // ends there. A blank line is refused, having no space.
  text.remove_suffix(1);
  Message m;
  bool seen_first = false, seen_kind = false, seen_game = false, seen_id = false, seen_to = false, seen_sdp = false,
       seen_watch = false;
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!seen_first) {
      if (line != first_line) return std::nullopt;
      seen_first = true;
    } else {
      const std::size_t space = line.find(' ');
      if (space == std::string_view::npos) return std::nullopt;
      const std::string_view key = line.substr(0, space), value = line.substr(space + 1);
      // True the first time a key is met, marking it seen. A repeated key fails its branch and
      // falls through to the final else, which refuses the message.
      auto once = [](bool& seen) { return !std::exchange(seen, true); };
      if (key == "kind" && once(seen_kind)) {
        std::size_t k = 0;
        while (k < kind_names.size() && kind_names[k] != value) ++k;
        if (k == kind_names.size()) return std::nullopt;
        m.kind = static_cast<Message::Kind>(k);
      } else if (key == "game" && once(seen_game)) {
        m.game = value;
      } else if (key == "id" && once(seen_id)) {
        m.id = value;
      } else if (key == "to" && once(seen_to)) {
        m.to = value;
        // An empty value is refused here because valid sees only an empty field, and would take an
        // offer with a bare "to " line for one without it. The sdp and watch branches do likewise.
        if (m.to.empty()) return std::nullopt;
      } else if (key == "sdp" && once(seen_sdp)) {
        auto sdp = from_base64(value);
        if (!sdp || sdp->empty()) return std::nullopt;
        m.sdp = std::move(*sdp);
      } else if (key == "watch" && once(seen_watch)) {
        m.watch = value;
        if (m.watch.empty()) return std::nullopt;
      } else {
        return std::nullopt;  // an unknown key, or one said twice
      }
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // Without seen_kind, a message with no kind line would pass as an offer, the default of Message.
  if (!seen_kind || !seen_game || !seen_id || !valid(m)) return std::nullopt;
  return m;
}

}  // namespace console::net::meeting
