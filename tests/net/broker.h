// A meeting point in one process, for the spectators' tests: every message
// published is kept with the moment it was, so that spectators, which play
// the game as the players did and so cannot run beside them in one process,
// watch afterwards, each from the moment it joins, on a clock of its own.
// A subscriber gets, when it subscribes, the last retained message of the
// topic as it stood then; after that, what is published from then on, a
// latency later. Nothing of a client's own comes back to it.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "console/netplay/watch.h"

namespace testing_support {

class Broker {
 public:
  struct Published {
    console::Duration at;
    std::string topic, payload;
    bool retain;
    const void* from;
  };

  class Client : public console::net::watch::Channel {
   public:
    // `clock`: the broker's time as this client lives it.
    Client(Broker& broker, std::function<console::Duration()> clock) : broker_(broker), clock_(std::move(clock)) {}
    void subscribe(const std::string& topic) override {
      const console::Duration now = clock_();
      if (topics_.empty()) {
        next_ = 0;
        while (next_ < broker_.log.size() && broker_.log[next_].at <= now) ++next_;
      }
      topics_.push_back(topic);
      const Published* last = nullptr;
      for (const Published& p : broker_.log)
        if (p.at <= now && p.retain && p.topic == topic) last = &p;
      if (last) queued_.push_back({last->topic, last->payload, true});
    }
    void unsubscribe(const std::string& topic) override { std::erase(topics_, topic); }
    void publish(const std::string& topic, const std::string& payload, bool retain) override {
      // In the order of time: after all that came before, which this client
      // may have read already, before what strangers put there for later.
      broker_.put({clock_(), topic, payload, retain, this});
      bytes_out += payload.size();
    }
    bool receive(console::net::watch::Message& m) override {
      if (!queued_.empty()) {
        m = queued_.front();
        queued_.pop_front();
        return true;
      }
      const console::Duration now = clock_();
      while (next_ < broker_.log.size() && broker_.log[next_].at + broker_.latency <= now) {
        const Published& p = broker_.log[next_++];
        if (p.from == this) continue;
        for (const std::string& t : topics_)
          if (t == p.topic) {
            m = {p.topic, p.payload, false};
            bytes_in += p.payload.size();
            return true;
          }
      }
      return false;
    }
    std::uint64_t bytes_out = 0, bytes_in = 0;

   private:
    Broker& broker_;
    std::function<console::Duration()> clock_;
    std::vector<std::string> topics_;
    std::deque<console::net::watch::Message> queued_;
    std::size_t next_ = 0;
  };

  // Puts a message on the broker as a stranger would, at `at`.
  void inject(console::Duration at, std::string topic, std::string payload, bool retain = false) {
    put({at, std::move(topic), std::move(payload), retain, nullptr});
  }
  void put(Published p) {
    auto it = std::upper_bound(log.begin(), log.end(), p.at, [](console::Duration at, const Published& q) { return at < q.at; });
    log.insert(it, std::move(p));
  }

  std::vector<Published> log;
  console::Duration latency = std::chrono::milliseconds(20);
};

}  // namespace testing_support
