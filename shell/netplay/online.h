// An online match by a code: the host leaves its WebRTC offer at the meeting
// point under a fresh code and shows the code; the guest, given the code,
// answers; ICE finds a way between the two (directly, through the routers'
// holes, or through a TURN relay) and the match is today's network match
// over the WebRTC transport. The meeting point and the transport are the
// online module's (console/netplay/online/), loaded only now.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/frontend.h"
#include "console/netplay/online/online.h"
#include "console/netplay/signing.h"
#include "console/netplay/transport.h"
#include "console/netplay/watch.h"

namespace shell {
struct NetOptions;
}

namespace netplay::online {

// Where the two meet and which servers ICE may use: the command line's
// --meet, --stun and --turn over $XDG_CONFIG_HOME/gronak/online.conf; the
// TURN password from GRONAK_TURN_PASSWORD or that file only.
struct Settings {
  std::string meet = "mqtt://127.0.0.1:1883";  // as shown to the player
  console::net::online::BrokerPlace broker{"127.0.0.1", 1883, false, {}};
  console::net::online::IceServers ice;  // as webrtcbin takes them
  std::string turn_shown;               // turn:USER@HOST:PORT, no password
};

// The settings, or nothing with a one-line reason (a bad URL, a password in
// a file others can read, a TURN server with no password).
std::optional<Settings> read_settings(const shell::NetOptions& net, std::string& error);

// The meeting point's client as the spectators' stream and the spectator
// take it: the same three calls, nothing else.
class BrokerChannel : public console::net::watch::Channel {
 public:
  explicit BrokerChannel(console::net::online::Broker& broker) : broker_(broker) {}
  void subscribe(const std::string& topic) override { broker_.subscribe(topic); }
  void unsubscribe(const std::string& topic) override { broker_.unsubscribe(topic); }
  void publish(const std::string& topic, const std::string& payload, bool retain) override {
    broker_.publish(topic, payload, retain);
  }
  bool receive(console::net::watch::Message& message) override {
    console::net::online::Broker::Message m;
    if (!broker_.receive(m)) return false;
    message = {std::move(m.topic), std::move(m.payload), m.retained};
    return true;
  }

 private:
  console::net::online::Broker& broker_;
};

// What came of the meeting.
struct Meeting {
  std::unique_ptr<console::net::online::WebRtc> transport;  // open, when the two met
  // A host's: the meeting point, kept through the match for its spectators,
  // the code, and the key that signs what they are sent (its public half in
  // the code's offer and in the word that the match is full).
  std::unique_ptr<console::net::online::Broker> broker;
  std::string code;
  std::unique_ptr<console::net::signing::Signer> signer;
  bool gave_up = false;  // the player pressed Esc: no match, no fault
  std::string error;     // why not, for the command line; shown on the screen already
  bool cannot_start = false;  // the module or GStreamer is missing
};

// Meets the other player on `screen` (a host shows its code; a guest looks
// up `code`, its 8 characters), until the transport is open or why not is
// said on the screen, until a key.
Meeting meet(console::Frontend& screen, const Settings& settings, bool hosting, const std::string& code,
             const std::string& version);

// What a spectator found under a code: the meeting point, kept to watch
// through it, and the key that signs the match's stream.
struct Lookout {
  std::unique_ptr<console::net::online::Broker> broker;
  console::net::signing::PublicKey key{};
  std::string id;  // this spectator's, 16 hexadecimal digits
  std::string error;  // why not, for the command line; shown on the screen already
  bool gave_up = false;
  bool cannot_start = false;  // the module is missing
};

// Looks up the match of `code` for a spectator: it must have begun (its
// word that it is full, with its key), as a player is told otherwise.
Lookout look_up(console::Frontend& screen, const Settings& settings, const std::string& code);

}  // namespace netplay::online
