// The page's transport: the WebRTC data channels that web/net.js opens
// between two browsers, the unordered one for inputs and pings, the ordered
// one for the rest. The other end of every call is `page.net` in that file.
#pragma once

#include <string>

#include "console/netplay/transport.h"

namespace console::web {

class PageTransport : public net::Transport {
 public:
  State state() override;
  void send(std::span<const std::uint8_t> packet, net::Delivery delivery) override;
  bool receive(std::vector<std::uint8_t>& packet) override;
  // The page's two channels go: a page takes no second player.
  void hang_up() override;
  std::uint64_t bytes_sent() const override;
  std::uint64_t bytes_received() const override;
  // The selected pair of ICE candidates is a TURN server's (getStats).
  bool relayed() const override;
  // Why the page ended the link itself, in the player's words (a match by
  // code that did not form in time); empty when it did not.
  static std::string reason();
  // The other page closed the channels (its tab went), or the line failed.
  Closing why_closed() const override;
};

}  // namespace console::web
