// The network match's options: --host [PORT], --join HOST[:PORT],
// --online [CODE] and --watch CODE with --meet, --stun and --turn, and --input-delay N, read apart from the others so that their rules stay in
// one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace shell {

struct Options;

struct NetOptions {
  enum Role { none, host, join } role = none;
  std::string address;             // --join's host
  std::uint16_t port = 0;          // 0 until set: the default port
  std::optional<int> input_delay;  // ticks; unset: the default
  // --online: met by a code at a meeting point rather than at an address;
  // a guest's code is its 8 characters.
  bool online = false;
  std::string code;
  std::string meet, stun, turn;  // as given; the settings file fills the rest
  bool relay_only = false;       // --turn-only
  // --watch CODE: a spectator of the match under `code`, met at the same
  // meeting point (role stays none: it plays nothing).
  bool watch = false;
};

// When argv[i] is one of the network match's options, takes it and its
// value (moving i past it) and returns true; on a bad value sets `error`.
bool take_net_option(int argc, const char* const* argv, int& i, NetOptions& net, std::string& error);
// What a network match's options contradict in the others; empty if nothing.
std::string net_conflicts(const Options& o);
// Their lines of --help.
extern const char* const net_usage;

}  // namespace shell
