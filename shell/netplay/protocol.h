// What two GRONAKs say to each other in a network match, and the parser of
// what comes in, which takes every byte as a stranger's: a packet is taken
// whole and exact, or not at all.
//
// Every packet is a magic byte, a kind byte and the kind's fields, numbers
// little-endian:
//   hello    guest to host, reliable: protocol u16, input delay u8, version
//   welcome  host to guest, reliable: protocol u16, input delay u8 (agreed),
//            seed u32, speed u16, version
//   refuse   host to guest, reliable: protocol u16, version (the host's)
//   inputs   either way, unreliable, every tick: have u32 (how many of the
//            receiver's ticks the sender holds), frame u32 (the sender's
//            tick now), advantage i8 (its lead in quarter ticks), first u32,
//            count u8 (ticks carried from first on, at most max_carried),
//            keys u8, then for each tick with a key: offset u8 (from first,
//            rising), kind u8 (1 plain, 2 extended), code u8
//   ping, pong  either way, unreliable: stamp u32 (the pinger's clock, ms)
//   checksum either way, reliable: frame u32, sum u32
//   goodbye  either way, reliable: reason u8
// A version is a length u8 (1 to max_version_length) and that many printable
// ASCII bytes, no blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace netplay {

// A tick of the match, counted from 0 at the handshake: each has one press
// of each player.
using Frame = std::uint32_t;

// What one player pressed in one tick: no key, or one key as the keyboard
// gave it (an extended key reaches the game as 0 and then its code).
struct Press {
  enum Kind : std::uint8_t { none = 0, plain = 1, extended = 2 };
  Kind kind = none;
  std::uint8_t code = 0;
  bool operator==(const Press&) const = default;
};

inline constexpr std::uint8_t magic = 0xC7;
inline constexpr std::uint16_t protocol_version = 1;
inline constexpr std::size_t max_version_length = 32;
// Ticks one inputs packet carries at most.
inline constexpr std::size_t max_carried = 64;

struct Hello {
  std::uint16_t protocol = protocol_version;
  std::uint8_t input_delay = 0;
  std::string version;
  bool operator==(const Hello&) const = default;
};
struct Welcome {
  std::uint16_t protocol = protocol_version;
  std::uint8_t input_delay = 0;
  std::uint32_t seed = 0;
  std::uint16_t speed = 100;
  std::string version;
  bool operator==(const Welcome&) const = default;
};
struct Refuse {
  std::uint16_t protocol = protocol_version;
  std::string version;
  bool operator==(const Refuse&) const = default;
};
struct Inputs {
  Frame have = 0;
  Frame frame = 0;
  std::int8_t advantage = 0;
  Frame first = 0;
  std::vector<Press> presses;  // one per tick from `first` on
  bool operator==(const Inputs&) const = default;
};
struct Ping {
  std::uint32_t stamp = 0;
  bool operator==(const Ping&) const = default;
};
struct Pong {
  std::uint32_t stamp = 0;
  bool operator==(const Pong&) const = default;
};
struct Checksum {
  Frame frame = 0;
  std::uint32_t sum = 0;
  bool operator==(const Checksum&) const = default;
};
struct Goodbye {
  enum Reason : std::uint8_t { left = 0, desync = 1 };
  Reason reason = left;
  bool operator==(const Goodbye&) const = default;
};

// Whoever takes the message a packet holds: each kind to its own call.
class Receiver {
 public:
  virtual ~Receiver() = default;
  virtual void on(const Hello&) {}
  virtual void on(const Welcome&) {}
  virtual void on(const Refuse&) {}
  virtual void on(const Inputs&) {}
  virtual void on(const Ping&) {}
  virtual void on(const Pong&) {}
  virtual void on(const Checksum&) {}
  virtual void on(const Goodbye&) {}
};

// Each message's packet, written into `out` (whose bytes it replaces).
void encode(const Hello& m, std::vector<std::uint8_t>& out);
void encode(const Welcome& m, std::vector<std::uint8_t>& out);
void encode(const Refuse& m, std::vector<std::uint8_t>& out);
void encode(const Inputs& m, std::vector<std::uint8_t>& out);
void encode(const Ping& m, std::vector<std::uint8_t>& out);
void encode(const Pong& m, std::vector<std::uint8_t>& out);
void encode(const Checksum& m, std::vector<std::uint8_t>& out);
void encode(const Goodbye& m, std::vector<std::uint8_t>& out);
template <class M>
std::vector<std::uint8_t> encode(const M& m) {
  std::vector<std::uint8_t> out;
  encode(m, out);
  return out;
}
// When `packet` is exactly one message, hands it to `to` and returns true.
bool parse(std::span<const std::uint8_t> packet, Receiver& to);

}  // namespace netplay
