// The native transport: ENet over UDP, which gives a connection to one peer,
// reliable and unreliable channels and its own resends, rather than a
// protocol of our own on raw sockets.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/netplay/transport.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace console::net {

// The port a host listens on when none is given.
inline constexpr std::uint16_t default_port = 47662;

class Enet : public Transport {
 public:
  // Waits for one peer on UDP `port` of every interface (0: any free port,
  // for tests; port() says which). Null with a one-line reason in `error`.
  static std::unique_ptr<Enet> host(std::uint16_t port, std::string& error);
  // Reaches the host at `name` (a host name or an IPv4 address) and `port`.
  static std::unique_ptr<Enet> join(const std::string& name, std::uint16_t port, std::string& error);
  // Lets the peer know, waiting a moment for what was sent reliably to go.
  ~Enet() override;

  State state() override;
  void send(std::span<const std::uint8_t> packet, Delivery delivery) override;
  bool receive(std::vector<std::uint8_t>& packet) override;
  void hang_up() override;
  std::uint64_t bytes_sent() const override;
  std::uint64_t bytes_received() const override;
  Closing why_closed() const override { return busy_ ? Closing::host_busy : Closing::unknown; }

  // The UDP port this side is bound to.
  std::uint16_t port() const;

 private:
  Enet(ENetHost* host, bool hosting) : host_(host), hosting_(hosting) {}
  void service();
  void take_events();
  void drop_peer();
  // A guest's request to its host, made again.
  bool ask();
  // A host frees the seats of peers that never completed the handshake; a
  // guest asks again while no answer came.
  void mind_the_seats();

  ENetHost* host_;
  ENetPeer* peer_ = nullptr;  // the one peer, once connected (a guest: once asked)
  bool hosting_;
  bool open_ = false;
  bool closed_ = false;
  bool busy_ = false;   // a guest's host said a match is under way there
  std::uint32_t target_host_ = 0;  // a guest's host, as ENet's address holds it
  std::uint16_t target_port_ = 0;
  std::chrono::steady_clock::time_point asked_at_{};
  std::vector<std::optional<std::chrono::steady_clock::time_point>> knocked_;  // a host's seats taken, since when
  std::vector<std::vector<std::uint8_t>> inbox_;
  std::size_t inbox_next_ = 0;
  std::uint64_t sent_before_ = 0, received_before_ = 0;  // ENet's counters are 32 bits
};

// The machine's IPv4 addresses, those of its network first and the
// loopback last, for a host to tell the other player where to reach it.
std::vector<std::string> local_addresses();

}  // namespace console::net
