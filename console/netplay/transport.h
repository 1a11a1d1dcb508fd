// console/netplay/: the network match's transports, which know packets and
// not the game; the netplay core that knows its ticks is shell/netplay/.
//
// The link to the one other player of a network match: packets out and in.
// Two small adapters stand behind it, ENet natively (console/netplay/enet.*)
// and the page's WebRTC data channels (console/web/web_transport.*, with the
// rest of the page); the netplay core above it is the same for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace console::net {

// No packet of the game is larger: a transport neither sends nor takes one
// that is, so that a stranger's datagram costs no more than this to read.
inline constexpr std::size_t max_packet = 1024;

enum class Delivery {
  unreliable,  // may be lost, duplicated or come out of order: inputs, pings
  reliable,    // arrives once, in order, unless the link is lost: handshake, goodbye
};

class Transport {
 public:
  enum class State {
    connecting,  // no peer yet (a host waits for one; a guest is still reaching its host)
    open,        // packets flow
    closed,      // the peer left or could not be reached; nothing more will come
  };

  virtual ~Transport() = default;
  // Also does the transport's own work (resends, acknowledgements): never
  // waits, and is called often.
  virtual State state() = 0;
  // Sends one packet to the peer; nothing happens while there is none, and
  // a packet larger than max_packet is not sent.
  virtual void send(std::span<const std::uint8_t> packet, Delivery delivery) = 0;
  // Takes the next packet that came from the peer; false when none is
  // waiting. Never waits.
  virtual bool receive(std::vector<std::uint8_t>& packet) = 0;
  // Lets the peer go. A host that can take another peer goes back to
  // waiting for one (connecting); otherwise the link is closed.
  virtual void hang_up() = 0;
  // Bytes this side has sent and received, the transport's own headers
  // included: what a match costs the line.
  virtual std::uint64_t bytes_sent() const = 0;
  virtual std::uint64_t bytes_received() const = 0;
  // Whether the packets go through a relay (a TURN server) rather than
  // straight to the peer: the line beside the screen says so.
  virtual bool relayed() const { return false; }
  // Why the line closed, where a transport can tell: a guest's host has a
  // match under way and took no other player; the peer let the line go (a
  // page closed) rather than fell silent.
  enum class Closing { unknown, host_busy, peer_left };
  virtual Closing why_closed() const { return Closing::unknown; }
};

}  // namespace console::net
