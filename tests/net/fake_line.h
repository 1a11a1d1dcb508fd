// A line between two transports in one process, on a virtual clock: each
// packet arrives after the line's delay, give or take its jitter (which also
// reorders them), and an unreliable one may be lost or come twice. Reliable
// packets always arrive, once and in order. The netplay core's tests run two
// sides over it; the fuzzer feeds one side alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "console/frontend.h"
#include "console/netplay/transport.h"

namespace testing_support {

struct LineShape {
  console::Duration delay{0};   // one way
  console::Duration jitter{0};  // each packet's delay moves by up to this, either way
  int drop_percent = 0;         // of unreliable packets
  int duplicate_percent = 0;    // of unreliable packets
  std::uint32_t seed = 1;
  bool relayed = false;         // as a line through a TURN server says it is
};

class FakeLine {
 public:
  class End : public console::net::Transport {
   public:
    End(FakeLine& line, int side) : line_(line), side_(side) {}
    State state() override { return line_.state(side_); }
    void send(std::span<const std::uint8_t> packet, console::net::Delivery d) override {
      if (line_.state(side_) != State::open || packet.size() > console::net::max_packet) return;
      sent_ += packet.size();
      line_.carry(side_, {packet.begin(), packet.end()}, d == console::net::Delivery::reliable);
    }
    bool receive(std::vector<std::uint8_t>& packet) override { return line_.take(side_, packet, received_); }
    void hang_up() override { line_.hang_up(side_); }
    std::uint64_t bytes_sent() const override { return sent_; }
    std::uint64_t bytes_received() const override { return received_; }
    bool relayed() const override { return line_.shape_.relayed; }

   private:
    FakeLine& line_;
    int side_;
    std::uint64_t sent_ = 0, received_ = 0;
  };

  explicit FakeLine(LineShape shape = {}) : shape_(shape), random_(shape.seed) {}

  End& host() { return ends_[0]; }
  // The line's delays and losses from now on.
  void reshape(LineShape shape) { shape_ = shape; }
  End& guest() { return ends_[1]; }
  void set_now(console::Duration now) { now_ = now; }
  console::Duration now() const { return now_; }
  // A guest reaches the host (a line starts unconnected); after a hang-up,
  // another guest, on a clean line.
  void connect() {
    connected_ = true;
    hung_up_[0] = hung_up_[1] = gone_[0] = gone_[1] = false;
    queues_[0].clear();
    queues_[1].clear();
  }
  // Everything sent from now on is lost, and nothing says so.
  void cut() { cut_ = true; }
  // Puts a packet on side `to`'s way in as if it came from the other side.
  void inject(int to, std::vector<std::uint8_t> bytes) { insert(to, {now_, std::move(bytes), order_++}); }
  bool hung_up(int side) const { return hung_up_[side]; }
  long carried() const { return carried_; }
  long lost() const { return lost_; }
  long doubled() const { return doubled_; }
  // Packets that arrived before one sent earlier.
  long overtaken() const { return overtaken_; }

 private:
  struct Packet {
    console::Duration at;
    std::vector<std::uint8_t> bytes;
    std::uint64_t order = 0;
    bool hang_up = false;  // not a packet: the other side let the line go
  };

  // As ENet's: a host whose guest is gone waits for another; a guest whose
  // line is gone stays closed. A side learns of a hang-up once what was sent
  // reliably before it has come.
  console::net::Transport::State state(int side) const {
    using S = console::net::Transport::State;
    const bool gone = hung_up_[side] || gone_[side];
    if (side == 0) return connected_ && !gone ? S::open : S::connecting;
    if (gone) return S::closed;
    return connected_ ? S::open : S::connecting;
  }
  std::uint32_t next_random() {
    random_ = random_ * 1103515245u + 12345u;
    return (random_ >> 8) & 0xFFFFFF;
  }
  int percent() { return static_cast<int>(next_random() % 100); }
  console::Duration delay() {
    if (shape_.jitter.count() == 0) return shape_.delay;
    const auto span = 2 * shape_.jitter.count() + 1;
    return shape_.delay - shape_.jitter + console::Duration(next_random() % span);
  }
  void carry(int from, std::vector<std::uint8_t> bytes, bool reliable) {
    if (cut_) return;
    const int to = 1 - from;
    ++carried_;
    if (!reliable && percent() < shape_.drop_percent) {
      ++lost_;
      return;
    }
    console::Duration at = now_ + delay();
    if (reliable) {
      at = std::max(at, last_reliable_[to]);
      last_reliable_[to] = at;
    }
    const bool twice = !reliable && percent() < shape_.duplicate_percent;
    insert(to, {at, bytes, order_++});
    if (twice) {
      ++doubled_;
      insert(to, {now_ + delay(), std::move(bytes), order_++});
    }
  }
  void insert(int to, Packet p) {
    auto& q = queues_[to];
    q.insert(std::upper_bound(q.begin(), q.end(), p, [](const Packet& a, const Packet& b) { return a.at < b.at; }),
             std::move(p));
  }
  bool take(int side, std::vector<std::uint8_t>& packet, std::uint64_t& received) {
    auto& q = queues_[side];
    while (!q.empty() && q.front().at <= now_ && !hung_up_[side] && !gone_[side]) {
      Packet p = std::move(q.front());
      q.pop_front();
      if (p.hang_up) {
        gone_[side] = true;
        return false;
      }
      if (p.order < last_order_[side]) ++overtaken_;
      last_order_[side] = std::max(last_order_[side], p.order);
      packet = std::move(p.bytes);
      received += packet.size();
      return true;
    }
    return false;
  }
  void hang_up(int side) {
    if (hung_up_[side] || gone_[side]) return;
    hung_up_[side] = true;
    queues_[side].clear();
    if (cut_) return;
    const int to = 1 - side;
    const console::Duration at = std::max(now_ + shape_.delay, last_reliable_[to]);
    last_reliable_[to] = at;
    insert(to, {at, {}, order_++, true});
  }

  LineShape shape_;
  std::uint32_t random_;
  console::Duration now_{0};
  bool connected_ = false, cut_ = false;
  bool hung_up_[2] = {false, false}, gone_[2] = {false, false};
  std::deque<Packet> queues_[2];
  console::Duration last_reliable_[2]{};
  std::uint64_t last_order_[2] = {0, 0};
  std::uint64_t order_ = 0;
  long carried_ = 0, lost_ = 0, doubled_ = 0, overtaken_ = 0;
  End ends_[2] = {End(*this, 0), End(*this, 1)};
};

}  // namespace testing_support
