// The two sides of a network match in one process, for the tests and the
// bench: this side's player at a Seat (a front end whose clock moves only in
// its pauses, moving the rest of the world along with it), the other side a
// Peer that is only its link and a choice of player 2's presses; between
// this side and its line, a tap on what it sends.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "console/keymap.h"
#include "shell/netplay/link.h"
#include "tests/net/messages.h"

namespace testing_support {

class Seat : public console::Frontend {
 public:
  // `world` runs at each millisecond of the clock; `player`, asked whether a
  // key is pressed, gives it (or nothing).
  Seat(std::function<void(console::Duration)> world, std::function<std::optional<console::Key>()> player)
      : world_(std::move(world)), player_(std::move(player)) {}
  void present(const console::Display& d) override {
    shown = d;
    if (on_present) on_present();
  }
  console::Key read_key() override {
    if (key_waiting()) {
      const console::Key k = *held_;
      held_.reset();
      return k;
    }
    return {console::keycode::exe};  // only the screen that ends a match early waits for one
  }
  bool key_waiting() override {
    if (!held_) held_ = player_();
    return held_.has_value();
  }
  void sleep(console::Duration d) override {
    // Any match of a test's or the bench's is over long before this.
    if (now_ > std::chrono::minutes(10)) throw std::runtime_error("the match never ended");
    const console::Duration until = now_ + d;
    do {
      now_ = std::min(until, now_ + std::chrono::milliseconds(1));
      world_(now_);
    } while (now_ < until);
  }
  console::Duration now() override { return now_; }
  std::int64_t calendar_seconds() override { return 1'000'000'000; }
  void status(const std::string& text) override { statuses.push_back(text); }

  console::Display shown;
  std::vector<std::string> statuses;
  std::function<void()> on_present;

 private:
  std::function<void(console::Duration)> world_;
  std::function<std::optional<console::Key>()> player_;
  std::optional<console::Key> held_;
  console::Duration now_{0};
};

// The other side: its link, beginning a tick every `tick`, with player 2's
// press for each tick from `press_for`. It has no game, so no pauses of its
// own to keep it in step: left to itself it runs ahead, its presses always
// early; `late`, it keeps a tick behind this side, as a side on a slow line;
// `in_step`, it reads player 1's press of each tick and waits what its
// link holds it back by, as a game does.
// Until `stalled_until` it does nothing at all, as a machine that hangs.
struct Peer {
  Peer(console::net::Transport& t, std::chrono::milliseconds tick) : link(t, config(tick), {}), tick(tick) {}
  static netplay::Config config(std::chrono::milliseconds tick) {
    netplay::Config c;
    c.role = netplay::Role::guest;
    c.version = "1.0.0";
    c.input_delay = 2;
    c.tick = tick;
    return c;
  }
  void step(console::Duration now) {
    if (now < stalled_until) return;
    link.service(now);
    if (link.state() != netplay::Link::State::playing) return;
    if (const auto from = link.rollback_from()) {
      link.rolled_back();  // no game here to play again
      // ... but a game in step reads player 1's presses again, guessing again
      // those still to come.
      if (in_step)
        for (netplay::Frame t = *from; t < link.begun(); ++t) link.remote(t);
    }
    const netplay::Frame t = link.begun();
    if (now < next_tick || !link.can_begin(t) || (late && link.advantage() > -1)) return;
    link.begin(t, link.room_for_key(t) ? press_for(t + link.terms().input_delay) : std::nullopt);
    if (in_step) link.remote(t);
    if (t % netplay::checksum_every == 0) {
      if (wrong_sums) link.checksum(t, 0xBAD);
      if (const auto it = sums.find(t); it != sums.end()) link.checksum(t, it->second);
    }
    next_tick = now + tick + (in_step ? link.hold() : console::Duration{0});
  }

  netplay::Link link;
  std::chrono::milliseconds tick;
  std::function<std::optional<netplay::Press>(netplay::Frame)> press_for = [](netplay::Frame) { return std::nullopt; };
  console::Duration next_tick{0};
  bool wrong_sums = false;
  // The sums of a game that played as the other side's did, tick by tick.
  std::map<netplay::Frame, std::uint32_t> sums;
  bool late = false;
  bool in_step = false;
  console::Duration stalled_until{0};
};

// A transport that passes everything through and keeps the sums this side
// sends, what its game's state came to at each compared tick, and how far
// its game has gone.
class SumTap : public console::net::Transport {
 public:
  explicit SumTap(console::net::Transport& under) : under_(under) {}
  State state() override { return under_.state(); }
  void send(std::span<const std::uint8_t> packet, console::net::Delivery d) override {
    if (const auto m = parsed(packet)) {
      if (const auto* sum = std::get_if<netplay::Checksum>(&*m)) sums[sum->frame] = sum->sum;
      if (const auto* inputs = std::get_if<netplay::Inputs>(&*m)) begun = inputs->frame;
    }
    under_.send(packet, d);
  }
  bool receive(std::vector<std::uint8_t>& packet) override { return under_.receive(packet); }
  void hang_up() override { under_.hang_up(); }
  std::uint64_t bytes_sent() const override { return under_.bytes_sent(); }
  std::uint64_t bytes_received() const override { return under_.bytes_received(); }
  bool relayed() const override { return under_.relayed(); }

  std::map<netplay::Frame, std::uint32_t> sums;
  netplay::Frame begun = 0;  // the ticks begun, as its last presses said

 private:
  console::net::Transport& under_;
};

}  // namespace testing_support
