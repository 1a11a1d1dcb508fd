/*
 * Bridges the C++ transport to the page's JavaScript object, with no state kept on this side.
 * Packets cross as a pointer and a length into the wasm heap; states and reasons come back as
 * small integers, mapped here to the transport's enums.
 */
#include "console/web/web_transport.h"

#include <emscripten.h>

EM_JS(int, js_net_state, (), { return Module.page.net.state(); });
// slice() copies the bytes out of the heap, so the page may hold them after the caller reuses its
// buffer.
EM_JS(void, js_net_send, (const std::uint8_t* data, int size, int reliable), {
  Module.page.net.send(HEAPU8.slice(data, data + size), reliable !== 0);
});
EM_JS(int, js_net_receive, (std::uint8_t* buffer, int room), { return Module.page.net.receive(HEAPU8, buffer, room); });
EM_JS(void, js_net_hang_up, (), { Module.page.net.hangUp(); });
EM_JS(double, js_net_bytes, (int sent), { return Module.page.net.bytes(sent); });
EM_JS(int, js_net_relayed, (), { return Module.page.net.relayed() ? 1 : 0; });
EM_JS(int, js_net_reason_length, (), { return lengthBytesUTF8(Module.page.net.reason()); });
EM_JS(void, js_net_reason, (char* buffer, int size), { stringToUTF8(Module.page.net.reason(), buffer, size); });
EM_JS(int, js_net_why_closed, (), { return Module.page.net.whyClosed(); });

namespace console::web {

PageTransport::State PageTransport::state() {
  switch (js_net_state()) {
    case 1: return State::open;
    case 2: return State::closed;
    // Any value but 1 or 2 counts as still connecting.
    default: return State::connecting;
  }
}

void PageTransport::send(std::span<const std::uint8_t> packet, net::Delivery delivery) {
  // An oversized packet is dropped without a word to the caller.
  if (packet.size() > net::max_packet) return;
  js_net_send(packet.data(), static_cast<int>(packet.size()), delivery == net::Delivery::reliable);
}

bool PageTransport::receive(std::vector<std::uint8_t>& packet) {
  // Room for the largest packet first, then cut to the n bytes written; a negative n means nothing
  // was received, while 0 is an empty packet and returns true.
  packet.resize(net::max_packet);
  const int n = js_net_receive(packet.data(), static_cast<int>(packet.size()));
  if (n < 0) {
    packet.clear();
    return false;
  }
  packet.resize(static_cast<std::size_t>(n));
  return true;
}

void PageTransport::hang_up() { js_net_hang_up(); }

net::Transport::Closing PageTransport::why_closed() const {
  return js_net_why_closed() == 1 ? Closing::peer_left : Closing::unknown;
}

std::uint64_t PageTransport::bytes_sent() const { return static_cast<std::uint64_t>(js_net_bytes(1)); }
std::uint64_t PageTransport::bytes_received() const { return static_cast<std::uint64_t>(js_net_bytes(0)); }

bool PageTransport::relayed() const { return js_net_relayed() != 0; }

std::string PageTransport::reason() {
  // One byte more for the terminator stringToUTF8 writes: a 5-byte reason takes 6, and pop_back
  // leaves 5.
  std::string out(static_cast<std::size_t>(js_net_reason_length()) + 1, '\0');
  js_net_reason(out.data(), static_cast<int>(out.size()));
  out.pop_back();
  return out;
}

}  // namespace console::web
