// The network match's messages as one value, for the tests and the fuzzer:
// what a packet parses to, and its encoding back.
#pragma once

#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "shell/netplay/protocol.h"

namespace testing_support {

using Message = std::variant<netplay::Hello, netplay::Welcome, netplay::Refuse, netplay::Inputs, netplay::Ping,
                             netplay::Pong, netplay::Checksum, netplay::Goodbye>;

inline std::vector<std::uint8_t> encode(const Message& m) {
  return std::visit([](const auto& message) { return netplay::encode(message); }, m);
}

// The message a packet holds, or nothing when it holds not exactly one.
inline std::optional<Message> parsed(std::span<const std::uint8_t> packet) {
  struct Keep : netplay::Receiver {
    std::optional<Message> got;
    void on(const netplay::Hello& m) override { got = m; }
    void on(const netplay::Welcome& m) override { got = m; }
    void on(const netplay::Refuse& m) override { got = m; }
    void on(const netplay::Inputs& m) override { got = m; }
    void on(const netplay::Ping& m) override { got = m; }
    void on(const netplay::Pong& m) override { got = m; }
    void on(const netplay::Checksum& m) override { got = m; }
    void on(const netplay::Goodbye& m) override { got = m; }
  } keep;
  if (!netplay::parse(packet, keep)) return std::nullopt;
  return keep.got;
}

}  // namespace testing_support
