// The network match's entry point: packets as a stranger could send them,
// into one side of a match under way (or still shaking hands) with an honest
// other side beside them.
#include <string>
#include <vector>

#include "console/netplay/meeting.h"
#include "console/netplay/signing.h"
#include "console/netplay/watch.h"
#include "shell/netplay/protocol.h"
#include "tests/fuzz/entry_points.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/net/fake_line.h"
#include "tests/net/messages.h"
#include "tests/net/side.h"

namespace fuzz {

// The first byte: bit 0 the side fed (host or guest), bit 1 whether the
// handshake is done first, bits 2 to 4 its input delay. Then packets, each
// a length byte and that many bytes; a length of 255 lets 100 ms pass.
std::string net_packets(std::string_view bytes) {
  using namespace std::chrono_literals;
  using netplay::Link;
  using netplay::Role;
  using testing_support::Side;
  if (bytes.empty()) return "";
  const auto setup = static_cast<unsigned char>(bytes[0]);
  const Role role = setup & 1 ? Role::guest : Role::host;
  const auto delay = static_cast<std::uint8_t>((setup >> 2) & 7);
  testing_support::FakeLine line({.delay = 20ms, .jitter = 5ms});
  Side host(line.host(), testing_support::config(Role::host, delay));
  Side guest(line.guest(), testing_support::config(Role::guest, 2));
  Side& fed = role == Role::host ? host : guest;
  const int fed_end = role == Role::host ? 0 : 1;
  console::Duration now{0};
  auto run = [&](console::Duration d) {
    for (const console::Duration until = now + d; now < until; now += 5ms) {
      line.set_now(now);
      host.step(now);
      guest.step(now);
    }
  };
  line.connect();
  if (setup & 2) run(300ms);
  const bool was_playing = fed.link.state() == Link::State::playing;
  const netplay::Terms terms = fed.link.terms();

  for (std::size_t at = 1; at < bytes.size();) {
    const std::size_t n = static_cast<unsigned char>(bytes[at++]);
    if (n == 255) {
      run(100ms);
      continue;
    }
    const std::string_view packet = bytes.substr(at, n);
    at += packet.size();
    const std::vector<std::uint8_t> raw(packet.begin(), packet.end());
    // What parses is exactly what its message encodes to: nothing read
    // loosely, nothing left over.
    if (const auto m = testing_support::parsed(raw); m && testing_support::encode(*m) != raw)
      return "a packet parses to a message that encodes otherwise: " + shown(packet);
    line.inject(fed_end, raw);
    run(10ms);
    if (const auto from = fed.link.rollback_from(); from && *from >= fed.link.begun())
      return "a rollback to tick " + std::to_string(*from) + ", not played yet";
    // Nothing renegotiates a match under way.
    if (was_playing && fed.link.state() == Link::State::playing &&
        (fed.link.terms().seed != terms.seed || fed.link.terms().input_delay != terms.input_delay ||
         fed.link.terms().speed != terms.speed))
      return "the terms of a match under way changed";
  }
  run(100ms);
  // Whatever the stranger sent, the sums still do their work: a game that
  // goes wrong on the side fed from now on is found out, by one side or the
  // other, within a few compared ticks, unless the match no longer goes on
  // (a stranger who speaks for the other side can always stall it).
  if (fed.link.state() == Link::State::playing && host.link.state() == Link::State::playing &&
      guest.link.state() == Link::State::playing) {
    const netplay::Frame from = fed.link.begun();
    fed.tamper_at = from + 1;
    run(4 * netplay::checksum_every * testing_support::tick);
    const bool found = fed.link.state() == Link::State::ended && fed.link.ending().kind == netplay::Ending::desync;
    if (!found && fed.link.begun() >= from + 3 * netplay::checksum_every)
      return "a game that went wrong after a stranger's packets was not found out";
  }
  return "";
}

std::string meeting(std::string_view bytes) {
  namespace meet = console::net::meeting;
  const auto message = meet::parse(bytes);
  if (!message) return "";
  const std::string again = meet::write(*message);
  if (again.empty()) return "a message that reads cannot be written again";
  if (meet::parse(again) != message) return "a message written again reads otherwise";
  return "";
}

std::string watch_batch(std::string_view bytes) {
  namespace watch = console::net::watch;
  static const console::net::signing::Signer host, stranger;
  // As published, signed or not: it never reads without the host's key.
  if (watch::open(bytes, host.public_key())) return "a message the host never signed opens";
  const auto batch = watch::parse_body(bytes);
  if (!batch) return "";
  if (watch::body_of(*batch) != bytes) return "a batch that reads is written otherwise";
  const std::string message = watch::write(*batch, host);
  const auto opened = watch::open(message, host.public_key());
  if (!opened || !(*opened == *batch)) return "a batch signed by the host does not open as it was";
  if (watch::open(message, stranger.public_key())) return "a batch opens with another key";
  return "";
}

}  // namespace fuzz
