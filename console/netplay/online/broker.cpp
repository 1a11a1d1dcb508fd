/*
 * Speaks MQTT through libmosquitto, whose own thread does the network work. connect_broker sets up
 * the client and starts that thread; from then on the callbacks record the connection,
 * acknowledgements and incoming messages under one mutex, and the caller polls for them. Failure
 * is final: once state_ is failed it stays so, with the first reason. Destruction says goodbye and
 * stops the thread before the client and the members its callbacks use are gone.
 */
#include "console/netplay/online/broker.h"

#include <mosquitto.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace console::net::online {
namespace {

// A broker that hears nothing for one and a half times this, 30 seconds, takes the client for lost
// and publishes its will.
constexpr int keepalive_seconds = 20;

class Mosquitto final : public Broker {
 public:
  Mosquitto(std::size_t max_message) : max_message_(max_message) {}
  ~Mosquitto() override {
    if (mosq_) {
      // A leave said, not a line lost: the broker then drops the will, which
      // would clear what this side left there (the word that a match is full).
      // The thread is stopped by force only once the goodbye is out, or
      // after a while (a broker that never answered).
      if (mosquitto_disconnect(mosq_) == MOSQ_ERR_SUCCESS) {
        // At most 100 sleeps of 5 ms, about half a second. left() takes the mutex itself, so it
        // must not be held here, or on_disconnect could not set the flag either.
        for (int i = 0; i < 100 && !left(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      mosquitto_loop_stop(mosq_, true);
      mosquitto_destroy(mosq_);
    }
  }

  bool start(const BrokerPlace& place, std::string& error) {
    // No client id is given, so the library makes one up, which it allows only with a clean
    // session (true). `this` comes back to the callbacks as `self`.
    mosq_ = mosquitto_new(nullptr, true, this);
    if (!mosq_) {
      error = "cannot make an MQTT client";
      return false;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (place.tls) {
      // The system's certificate authorities, as a browser trusts them.
      mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    }
    // The will is sent within the connection request, so it must be set before connecting. It is
    // empty and retained, which makes the broker clear what it retains on that topic if the line
    // is lost.
    if (!place.will_topic.empty()) mosquitto_will_set(mosq_, place.will_topic.c_str(), 0, nullptr, 1, true);
    mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) { static_cast<Mosquitto*>(self)->on_connect(rc); });
    mosquitto_disconnect_callback_set(mosq_, [](mosquitto*, void* self, int rc) { static_cast<Mosquitto*>(self)->on_disconnect(rc); });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) { static_cast<Mosquitto*>(self)->on_message(m); });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int mid, int, const int*) { static_cast<Mosquitto*>(self)->on_subscribe(mid); });
    mosquitto_publish_callback_set(mosq_, [](mosquitto*, void* self, int mid) { static_cast<Mosquitto*>(self)->on_publish(mid); });
    const int rc = mosquitto_connect_async(mosq_, place.host.c_str(), place.port, keepalive_seconds);
    // No lock is needed, as the thread does not run yet. A failure here does not make start return
    // false: the caller learns of it from state() and error().
    if (rc == MOSQ_ERR_ERRNO) fail(std::strerror(errno));
    else if (rc != MOSQ_ERR_SUCCESS) fail(mosquitto_strerror(rc));
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
      error = "cannot start the MQTT client's thread";
      return false;
    }
    return true;
  }

  State state() override {
    std::lock_guard lock(mutex_);
    return state_;
  }
  std::string error() override {
    std::lock_guard lock(mutex_);
    return error_;
  }
  void subscribe(const std::string& topic) override {
    int mid = 0;
    // Locked before the call, not after: the acknowledgement may come on the other thread at once,
    // and on_subscribe would find no entry for mid, leaving the topic unsubscribed for good in
    // subscribed().
    std::lock_guard lock(mutex_);
    if (mosquitto_subscribe(mosq_, &mid, topic.c_str(), 1) == MOSQ_ERR_SUCCESS) subscribing_[mid] = topic;
  }
  bool subscribed(const std::string& topic) override {
    std::lock_guard lock(mutex_);
    return subscribed_.count(topic) != 0;
  }
  void unsubscribe(const std::string& topic) override {
    std::lock_guard lock(mutex_);
    // Forgotten at once, without waiting for the broker. Messages already in inbox_ stay there and
    // are still received.
    subscribed_.erase(topic);
    mosquitto_unsubscribe(mosq_, nullptr, topic.c_str());
  }
  void publish(const std::string& topic, const std::string& payload, bool retain) override {
    int mid = 0;
    // As in subscribe, the lock covers both the call and the insert: an on_publish that ran
    // between them would erase nothing, and all_sent() would then never be true again.
    std::lock_guard lock(mutex_);
    if (mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, retain) ==
        MOSQ_ERR_SUCCESS)
      unacknowledged_.insert(mid);
  }
  bool all_sent() override {
    std::lock_guard lock(mutex_);
    return unacknowledged_.empty();
  }
  bool receive(Message& message) override {
    std::lock_guard lock(mutex_);
    if (inbox_.empty()) return false;
    message = std::move(inbox_.front());
    inbox_.pop_front();
    return true;
  }

 private:
  // The caller holds mutex_ once the thread runs. The first reason is kept, so a refusal is not
  // overwritten by a lost connection reported after it.
  void fail(const std::string& why) {
    if (state_ == State::failed) return;
    state_ = State::failed;
    error_ = why;
  }
  void on_connect(int rc) {
    std::lock_guard lock(mutex_);
    if (rc == 0) {
      // Only from connecting: mosquitto's thread reconnects by itself after a loss, and a failed
      // state must not come back to life when it does.
      if (state_ == State::connecting) state_ = State::connected;
    } else {
      fail(std::string("refused: ") + mosquitto_connack_string(rc));
    }
  }
  void on_disconnect(int rc) {
    std::lock_guard lock(mutex_);
    // rc is zero only when this side asked to disconnect, which is what the destructor waits for.
    if (rc != 0) fail("the connection was lost");
    else left_ = true;
  }
  bool left() {
    std::lock_guard lock(mutex_);
    return left_;
  }
  // The message belongs to mosquitto and lasts only for the callback, so topic and payload are
  // copied into the inbox.
  void on_message(const mosquitto_message* m) {
    std::lock_guard lock(mutex_);
    // A stranger may post anything: a huge message is dropped unread, and a
    // pile of them never holds more than a few.
    if (m->payloadlen < 0 || static_cast<std::size_t>(m->payloadlen) > max_message_ || inbox_.size() >= 64) return;
    inbox_.push_back({m->topic ? m->topic : "", std::string(static_cast<const char*>(m->payload), m->payloadlen), m->retain});
  }
  void on_subscribe(int mid) {
    std::lock_guard lock(mutex_);
    if (const auto it = subscribing_.find(mid); it != subscribing_.end()) {
      subscribed_.insert(it->second);
      subscribing_.erase(it);
    }
  }
  void on_publish(int mid) {
    std::lock_guard lock(mutex_);
    unacknowledged_.erase(mid);
  }

  std::size_t max_message_;
  mosquitto* mosq_ = nullptr;
  // Guards the members below it; the two above are set before the thread starts.
  std::mutex mutex_;
  State state_ = State::connecting;
  std::string error_;
  bool left_ = false;  // the broker heard this side's goodbye
  // Topics asked for, by message id, until the broker's acknowledgement moves them to subscribed_.
  std::map<int, std::string> subscribing_;
  std::set<std::string> subscribed_;
  std::set<int> unacknowledged_;
  std::deque<Message> inbox_;
};

struct Library {
  Library() { mosquitto_lib_init(); }
  ~Library() { mosquitto_lib_cleanup(); }
};

}  // namespace

std::unique_ptr<Broker> connect_broker(const BrokerPlace& place, std::size_t max_message, std::string& error) {
  // Made on the first call, since the library must be initialised before a client is, and cleaned
  // up at exit.
  static Library library;
  auto broker = std::make_unique<Mosquitto>(max_message);
  if (!broker->start(place, error)) return nullptr;
  return broker;
}

}  // namespace console::net::online
