#include "console/netplay/enet.h"

#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace console::net {
namespace {

// What a GRONAK guest puts in its connection request: a host takes no other.
constexpr enet_uint32 connect_magic = 0x474E524B;  // "GRNK"
constexpr std::size_t channels = 2;
// Seats of a host: the player's, and room for who knocks meanwhile, to be
// told that a match is under way (or to lose the seat, below).
constexpr std::size_t seats = 4;
// What a host answers a GRONAK guest while its seat is taken: "BUSY".
constexpr enet_uint32 busy_code = 0x42555359;
// A peer that has not completed ENet's handshake within this loses its seat,
// so that a forged request holds none for long.
constexpr auto handshake_within = std::chrono::seconds(2);
// A guest asks its host again this often until it answers, rather than at
// ENet's widening intervals, so that it meets a host started after it.
constexpr auto ask_every = std::chrono::seconds(1);
constexpr enet_uint8 unreliable_channel = 0, reliable_channel = 1;
// Packets kept between two reads: far more than a tick brings.
constexpr std::size_t inbox_limit = 64;
// How long a side that leaves waits for its last reliable packets to go.
constexpr auto farewell = std::chrono::milliseconds(300);
// How long one service may read what is waiting: a flood is read through
// for no longer than this, and the game goes on.
constexpr auto read_for = std::chrono::milliseconds(2);

// Every packet checked, both ways: a damaged one is dropped as lost, never
// read as a press or a checksum. Both sides of one version have it.
void check_packets(ENetHost* host) { host->checksum = enet_crc32; }

// Whether a datagram waits on the host's socket, empty ones included.
bool datagram_waiting(ENetHost* host) {
  pollfd p{host->socket, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

bool initialise(std::string& error) {
  static const int status = [] {
    const int s = enet_initialize();
    if (s == 0) std::atexit(enet_deinitialize);
    return s;
  }();
  if (status != 0) error = "cannot start the network (ENet)";
  return status == 0;
}

}  // namespace

std::unique_ptr<Enet> Enet::host(std::uint16_t port, std::string& error) {
  if (!initialise(error)) return nullptr;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  errno = 0;
  ENetHost* host = enet_host_create(&address, seats, channels, 0, 0);
  if (!host) {
    error = "cannot wait for a player on UDP port " + std::to_string(port) + ": " +
            (errno ? std::strerror(errno) : "no socket");
    return nullptr;
  }
  check_packets(host);
  return std::unique_ptr<Enet>(new Enet(host, true));
}

std::unique_ptr<Enet> Enet::join(const std::string& name, std::uint16_t port, std::string& error) {
  if (!initialise(error)) return nullptr;
  ENetAddress address{};
  if (enet_address_set_host(&address, name.c_str()) != 0) {
    error = "cannot find the host '" + name + "'";
    return nullptr;
  }
  address.port = port;
  ENetHost* host = enet_host_create(nullptr, 1, channels, 0, 0);
  if (!host) {
    error = "cannot open a UDP socket";
    return nullptr;
  }
  check_packets(host);
  auto self = std::unique_ptr<Enet>(new Enet(host, false));
  self->target_host_ = address.host;
  self->target_port_ = address.port;
  if (!self->ask()) {
    error = "cannot reach '" + name + "'";
    return nullptr;
  }
  return self;
}

Enet::~Enet() {
  if (peer_ && open_) {
    // What was sent reliably (a goodbye) goes before the disconnection.
    enet_peer_disconnect_later(peer_, 0);
    const auto until = std::chrono::steady_clock::now() + farewell;
    ENetEvent event;
    while (std::chrono::steady_clock::now() < until) {
      const int got = enet_host_service(host_, &event, 10);
      if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      if (got > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT) break;
      if (got < 0) break;
    }
  }
  enet_host_destroy(host_);
}

std::uint16_t Enet::port() const { return host_->address.port; }

bool Enet::ask() {
  if (peer_) enet_peer_reset(peer_);
  ENetAddress target{};
  target.host = target_host_;
  target.port = target_port_;
  peer_ = enet_host_connect(host_, &target, channels, connect_magic);
  asked_at_ = std::chrono::steady_clock::now();
  enet_host_flush(host_);
  return peer_ != nullptr;
}

void Enet::mind_the_seats() {
  const auto now = std::chrono::steady_clock::now();
  if (!hosting_) {
    // No answer yet: the host may not be up. A request that had an answer
    // goes on as ENet's own.
    if (peer_ && !open_ && !closed_ && peer_->state == ENET_PEER_STATE_CONNECTING && now - asked_at_ >= ask_every &&
        !ask())
      closed_ = true;
    return;
  }
  knocked_.resize(host_->peerCount);
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer& p = host_->peers[i];
    if (p.state == ENET_PEER_STATE_DISCONNECTED || (&p == peer_ && open_)) {
      knocked_[i].reset();
    } else if (!knocked_[i]) {
      knocked_[i] = now;
    } else if (now - *knocked_[i] > handshake_within) {
      enet_peer_reset(&p);
      knocked_[i].reset();
    }
  }
}

void Enet::drop_peer() {
  peer_ = nullptr;
  open_ = false;
  // A host takes the next who comes, and none of the last one's packets; a
  // guest has lost its host, and may still read what it sent last (a
  // goodbye).
  if (hosting_) {
    inbox_.clear();
    inbox_next_ = 0;
  } else {
    closed_ = true;
  }
}

void Enet::service() {
  // ENet's service reads until an empty datagram, or 256 of any: it is
  // called again while more waits, so that no flood of empty or stranger's
  // datagrams holds the peer's packets back.
  const auto until = std::chrono::steady_clock::now() + read_for;
  do take_events();
  while (datagram_waiting(host_) && std::chrono::steady_clock::now() < until);
  mind_the_seats();
  // ENet counts in 32 bits: carried over into ours before they can wrap.
  sent_before_ += host_->totalSentData;
  received_before_ += host_->totalReceivedData;
  host_->totalSentData = 0;
  host_->totalReceivedData = 0;
}

void Enet::take_events() {
  ENetEvent event;
  for (int got; (got = enet_host_service(host_, &event, 0)) > 0;) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (hosting_ && event.data != connect_magic) {
          enet_peer_disconnect_now(event.peer, 0);  // not ours
        } else if (hosting_ && peer_) {
          enet_peer_disconnect(event.peer, busy_code);  // a GRONAK, while a match is on
        } else {
          peer_ = event.peer;
          open_ = true;
        }
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        if (event.peer == peer_ && open_ && event.packet->dataLength <= max_packet && inbox_.size() < inbox_limit)
          inbox_.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (event.peer == peer_) {
          busy_ = !hosting_ && event.data == busy_code;
          drop_peer();
        }
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
}

Transport::State Enet::state() {
  service();
  if (closed_) return State::closed;
  return open_ ? State::open : State::connecting;
}

void Enet::send(std::span<const std::uint8_t> packet, Delivery delivery) {
  if (!peer_ || !open_ || packet.size() > max_packet) return;
  const bool reliable = delivery == Delivery::reliable;
  ENetPacket* p = enet_packet_create(packet.data(), packet.size(),
                                     reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
  if (!p) return;
  if (enet_peer_send(peer_, reliable ? reliable_channel : unreliable_channel, p) != 0) enet_packet_destroy(p);
  enet_host_flush(host_);
}

bool Enet::receive(std::vector<std::uint8_t>& packet) {
  if (inbox_next_ == inbox_.size()) {
    inbox_.clear();
    inbox_next_ = 0;
    service();
  }
  if (inbox_next_ == inbox_.size()) return false;
  packet = std::move(inbox_[inbox_next_++]);
  return true;
}

void Enet::hang_up() {
  if (peer_) enet_peer_disconnect_later(peer_, 0);
  enet_host_flush(host_);
  drop_peer();
}

std::uint64_t Enet::bytes_sent() const { return sent_before_ + host_->totalSentData; }
std::uint64_t Enet::bytes_received() const { return received_before_ + host_->totalReceivedData; }

std::vector<std::string> local_addresses() {
  std::vector<std::string> network, loopback;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN];
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    (a->ifa_flags & IFF_LOOPBACK ? loopback : network).emplace_back(text);
  }
  freeifaddrs(list);
  network.insert(network.end(), loopback.begin(), loopback.end());
  return network;
}

}  // namespace console::net
