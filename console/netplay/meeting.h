// Meeting by a short code: what two players' GRONAKs say to each other at the
// meeting point (an MQTT broker) to open a WebRTC connection, the same
// natively and in the page. A code names a topic; the host's offer is kept
// there (retained) until the match starts, when it is replaced by a word that
// the match is full, or until the host gives up, when it is cleared; a guest's
// answer names the offer it answers. Every message is a stranger's until it
// reads: it is taken whole and exact, or not at all. The game's inputs never
// go through the meeting point.
//
// A message is text, lines parted by "\n", the first exactly
// "gronak-meet 1", then "key value" lines, each key once, in any order:
//   kind  offer | answer | full
//   game  the sender's GRONAK version (1 to 32 of [0-9A-Za-z.+~-])
//   id    the sender's session, 16 lower-case hexadecimal digits
//   to    an answer's: the id of the offer it answers (nothing else has it)
//   sdp   an offer's or an answer's: its session description, base64, with
//         every ICE candidate in it (gathered before it is sent)
//   watch an offer's or a full's, if the match may be watched: the public
//         key (Ed25519, 64 lower-case hexadecimal digits) that signs what
//         its spectators are sent (console/netplay/watch.h)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace console::net::meeting {

// Letters and digits that cannot be taken for one another: A-Z less I, L, O,
// and 2-9.
inline constexpr std::string_view alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t code_length = 8;
// No message is larger, nor a description inside one.
inline constexpr std::size_t max_message = 16 * 1024;
inline constexpr std::size_t max_sdp = 12 * 1024;
inline constexpr std::string_view first_line = "gronak-meet 1";

// A code as it is shown: two groups of four, "K7QX-M2P4", from 8 random bytes.
std::string make_code(std::span<const std::uint8_t, code_length> random);
// What a player typed, as the code's 8 characters without the dash
// ("K7QXM2P4"): capitals or small letters, with or without the dash and
// blanks around; nothing when it is not a code.
std::optional<std::string> read_code(std::string_view typed);
// A code's 8 characters as shown ("K7QX-M2P4").
std::string show_code(std::string_view code);
// The topic of one kind of a code's messages: "gronak/1/K7QXM2P4/offer"
// (the host's offer, or that the match is full) or ".../answer".
std::string topic(std::string_view code, std::string_view leaf);

struct Message {
  enum class Kind { offer, answer, full };
  Kind kind = Kind::offer;
  std::string game;
  std::string id;
  std::string to;   // an answer's only
  std::string sdp;  // an offer's or an answer's, decoded
  std::string watch = {};  // an offer's or a full's: the spectators' key, or none
  bool operator==(const Message&) const = default;
};

// A message as sent; empty when `message` could not be read back (a field
// out of its bounds), so that nothing is sent that the other side refuses.
std::string write(const Message& message);
// A message that came from the meeting point.
std::optional<Message> parse(std::span<const std::uint8_t> bytes);
inline std::optional<Message> parse(std::string_view text) {
  return parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace console::net::meeting
