// console/netplay/online/: meeting a stranger by a code, from behind any home
// router. Two parts that know no game: the meeting point's client (an MQTT
// broker, over libmosquitto) and a WebRTC transport (GStreamer's webrtcbin,
// with libnice for ICE). Both live in a module (lib/gronak/online.so) that the
// program opens only for an online match (loader.h), so that a game of one
// player never loads GStreamer's libraries; the program and the module share
// only these interfaces.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "console/netplay/transport.h"

namespace console::net::online {

// Where the meeting point is: mqtt://HOST[:PORT] or mqtts://HOST[:PORT].
struct BrokerPlace {
  std::string host;
  std::uint16_t port = 1883;
  bool tls = false;
  // A topic whose retained message the broker clears should this client
  // vanish without a word (its will): a host that crashes or loses its line
  // leaves no code behind that looks alive.
  std::string will_topic;
};

// One client of the meeting point. Its own thread does the talking; nothing
// here waits.
class Broker {
 public:
  enum class State { connecting, connected, failed };
  struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
  };
  virtual ~Broker() = default;
  virtual State state() = 0;
  // Why it failed, one line.
  virtual std::string error() = 0;
  // QoS 1. A subscription is done once the broker has said so (subscribed):
  // its retained message, if any, comes before that.
  virtual void subscribe(const std::string& topic) = 0;
  virtual bool subscribed(const std::string& topic) = 0;
  virtual void unsubscribe(const std::string& topic) = 0;
  // QoS 1; a retained empty payload clears what the topic kept.
  virtual void publish(const std::string& topic, const std::string& payload, bool retain) = 0;
  // Every publication acknowledged by the broker.
  virtual bool all_sent() = 0;
  // The next message that came; false when none is waiting. Messages larger
  // than `max_message` are dropped unread.
  virtual bool receive(Message& message) = 0;
};

// What ICE may use beyond the machine's own addresses.
struct IceServers {
  std::string stun;  // stun://HOST:PORT, or empty
  std::string turn;  // turn://USER:PASSWORD@HOST:PORT, or empty
  // Only through the relay: the other side never learns this side's
  // addresses, and two symmetric NATs are crossed at once.
  bool relay_only = false;
};

// The two data channels of a match, as the page opens them: negotiated,
// "inputs" (id 0, unordered, no resends) and "control" (id 1, ordered,
// reliable). A transport whose session descriptions are swapped by hand:
// every ICE candidate is in them (gathered before they are given).
class WebRtc : public Transport {
 public:
  enum class Phase {
    preparing,  // this side's description is not ready yet
    ready,      // description() is this side's, whole
    failed,     // failure() says why
  };
  virtual Phase phase() = 0;
  virtual std::string description() = 0;
  virtual std::string failure() = 0;
  // The offerer takes the other side's answer (false: it does not read).
  virtual bool take_answer(const std::string& sdp) = 0;
  // relayed(), Transport's: whether the pair ICE chose goes through a relay
  // (TURN); known once open.
};

}  // namespace console::net::online
