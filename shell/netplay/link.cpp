#include "shell/netplay/link.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace netplay {
namespace {

using console::net::Delivery;
using console::net::Transport;

// Larger gaps between a tick a packet names and this side's are not a
// clock to follow but a stranger's number.
constexpr double most_lead = 1000;
// Ticks between two holds: a clock pulled into step a tick at a time.
constexpr Frame hold_spacing = 8;

}  // namespace

Link::Link(Transport& transport, Config config, Duration now)
    : transport_(transport), config_(std::move(config)), now_(now), started_(now), last_heard_(now) {
  config_.input_delay = std::min(config_.input_delay, max_input_delay);
}

std::uint32_t Link::stamp() const {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now_ - started_).count());
}

void Link::end(Ending e) {
  if (state_ == State::ended) return;
  state_ = State::ended;
  ending_ = std::move(e);
}

void Link::leave() {
  if (state_ == State::ended) return;
  if (state_ != State::waiting) send(Goodbye{Goodbye::left}, Delivery::reliable);
  transport_.hang_up();
  end({Ending::left_here});
}

std::optional<Duration> Link::reach_left() const {
  if (config_.role != Role::guest || state_ != State::waiting || !config_.reach_for) return std::nullopt;
  return *config_.reach_for - (now_ - started_);
}

void Link::service(Duration now) {
  now_ = std::max(now_, now);
  if (state_ == State::ended) return;
  // What came before the line went (a goodbye) is read first.
  std::vector<std::uint8_t> packet;
  while ((state_ == State::greeting || state_ == State::playing) && transport_.receive(packet)) {
    // Heard from once a packet is one of ours, whatever it says.
    const bool after_a_stall = now_ - last_heard_ >= stall_after;
    if (parse(packet, *this)) {
      if (after_a_stall) resumed_at_ = now_;
      last_heard_ = now_;
    }
  }
  if (state_ == State::ended) return;
  Transport::State line = transport_.state();
  if (line == Transport::State::closed) {
    // A host with a match under way lets a guest in, then out; a page's
    // line says when the other page went.
    const Transport::Closing why = transport_.why_closed();
    if (config_.role == Role::guest && state_ != State::playing && why == Transport::Closing::host_busy)
      end({Ending::busy});
    else if (state_ == State::playing && why == Transport::Closing::peer_left)
      end({Ending::left_there});
    else
      end({state_ == State::waiting ? Ending::unreachable : Ending::lost});
    return;
  }
  if (state_ == State::waiting && line == Transport::State::open) {
    state_ = State::greeting;
    last_heard_ = greeted_at_ = now_;
  }
  if (state_ == State::greeting && config_.role == Role::host && config_.hello_within &&
      now_ - greeted_at_ > *config_.hello_within) {
    // Connected, and no hello: not a player, or not one who will play.
    transport_.hang_up();
    line = transport_.state();
  }
  if (state_ == State::greeting && line != Transport::State::open) {
    // A player who went before the handshake: a host waits for the next.
    state_ = State::waiting;
    hello_sent_ = false;
  }
  if (state_ == State::playing && line != Transport::State::open) {
    end({Ending::lost});
    return;
  }
  // A guest tries to reach its host for as long as it was told, or as
  // long as the transport does.
  if (state_ == State::waiting) {
    if (const auto left = reach_left(); left && *left <= Duration::zero()) {
      transport_.hang_up();
      end({Ending::unreachable});
    }
    return;
  }
  if (config_.role == Role::guest && !hello_sent_) {
    hello_sent_ = true;
    send(Hello{protocol_version, config_.input_delay, config_.version}, Delivery::reliable);
  }
  if (now_ - last_heard_ > lost_after) {
    end({Ending::lost});
    return;
  }
  if (now_ - last_ping_ >= ping_every) {
    last_ping_ = now_;
    send(Ping{stamp()}, Delivery::unreliable);
  }
  if (state_ == State::playing) {
    if (now_ - last_inputs_ >= resend_every) send_inputs();
    compare_sums();
  }
}

// --------------------------------------------------------------- handshake

void Link::on(const Hello& m) {
  // A host answers the first hello only: no one joins a match under way.
  if (config_.role != Role::host || state_ != State::greeting) return;
  if (m.protocol != protocol_version || m.version != config_.version) {
    send(Refuse{protocol_version, config_.version}, Delivery::reliable);
    refused_version_ = m.version;
    transport_.hang_up();
    // A host that can take another player waits for one.
    if (transport_.state() == Transport::State::connecting) {
      state_ = State::waiting;
      hello_sent_ = false;
    } else {
      end({Ending::refused, m.version});
    }
    return;
  }
  Terms t;
  t.input_delay = std::min(std::max(config_.input_delay, m.input_delay), max_input_delay);
  t.seed = config_.seed;
  t.speed = config_.speed;
  send(Welcome{protocol_version, t.input_delay, t.seed, t.speed, config_.version}, Delivery::reliable);
  start_playing(t);
}

void Link::on(const Welcome& m) {
  if (config_.role != Role::guest || state_ != State::greeting) return;
  if (m.protocol != protocol_version || m.version != config_.version) {
    send(Goodbye{Goodbye::left}, Delivery::reliable);
    transport_.hang_up();
    end({Ending::refused, m.version});
    return;
  }
  start_playing({std::min(m.input_delay, max_input_delay), m.seed, m.speed});
}

void Link::on(const Refuse& m) {
  if (config_.role != Role::guest || state_ != State::greeting) return;
  transport_.hang_up();
  end({Ending::refused, m.version});
}

void Link::start_playing(const Terms& terms) {
  terms_ = terms;
  state_ = State::playing;
  // The first ticks of each side have no press.
  local_decided_ = peer_has_ = remote_have_ = terms.input_delay;
  begun_ = 0;
  send_inputs();
}

// ------------------------------------------------------------------ inputs

void Link::send_inputs() {
  if (state_ != State::playing) return;
  last_inputs_ = now_;
  Inputs m;
  m.have = remote_have_;
  m.frame = begun_;
  const double lead = std::clamp(advantage() * 4, -127.0, 127.0);
  m.advantage = static_cast<std::int8_t>(std::lround(lead));
  m.first = peer_has_;
  const Frame count = std::min<Frame>(local_decided_ - peer_has_, max_carried);
  m.presses.reserve(count);
  for (Frame t = peer_has_; t < peer_has_ + count; ++t) m.presses.push_back(local_[t % ring]);
  send(m, Delivery::unreliable);
}

void Link::on(const Inputs& m) {
  if (state_ != State::playing) return;
  // What the other side says it has of ours: never more than was sent.
  if (m.have <= local_decided_) peer_has_ = std::max(peer_has_, m.have);
  // Its clock, when it is one.
  const double their_tick = m.frame;
  if (std::abs(their_tick - begun_) < most_lead) {
    const double half_trip = rtt_ ? std::chrono::duration<double>(*rtt_).count() / 2 : 0;
    const double tick = std::chrono::duration<double>(config_.tick).count();
    const double estimate = their_tick + (tick > 0 ? half_trip / tick : 0);
    leads_[lead_samples_++ % leads_.size()] = begun_ - estimate;
    their_lead_ = m.advantage / 4.0;
  }
  // Its presses: taken in order from the first this side lacks, and no
  // farther ahead than any honest peer can be.
  const std::uint64_t first = m.first, end = first + m.presses.size();
  if (first > remote_have_ || end <= remote_have_) return;
  const Frame last = static_cast<Frame>(std::min<std::uint64_t>(end, std::uint64_t{begun_} + lookahead));
  for (Frame t = remote_have_; t < last; ++t) {
    const Press p = m.presses[t - m.first];
    remote_[t % ring] = p;
    if (predicted_[t % ring]) {
      predicted_[t % ring] = false;
      if (p.kind != Press::none && (!rollback_from_ || t < *rollback_from_)) rollback_from_ = t;
    }
  }
  remote_have_ = std::max(remote_have_, last);
}

void Link::begin(Frame t, std::optional<Press> key) {
  if (state_ != State::playing || t < begun_) return;  // a tick played again takes nothing
  for (; begun_ <= t; ++begun_) {
    // This side's slots up to the one this tick fills are settled now.
    const Frame slot = begun_ + terms_.input_delay;
    for (; local_decided_ < slot; ++local_decided_) local_[local_decided_ % ring] = {};
    if (local_decided_ == slot) {
      local_[slot % ring] = begun_ == t ? key.value_or(Press{}) : Press{};
      ++local_decided_;
    }
    // A new tick's slot last served a tick a ring ago, long settled.
    predicted_[begun_ % ring] = false;
  }
  send_inputs();
}

void Link::between(Press key) {
  if (!room_between()) return;
  local_[local_decided_ % ring] = key;
  ++local_decided_;
  send_inputs();
}

Press Link::local(Frame t) const {
  if (t < terms_.input_delay || t >= local_decided_) return {};
  return local_[t % ring];
}

Press Link::remote(Frame t) {
  if (t < terms_.input_delay) return {};
  if (t < remote_have_) return remote_[t % ring];
  predicted_[t % ring] = true;
  return {};
}

void Link::rolled_back() {
  if (!rollback_from_) return;
  ++rollbacks_;
  replayed_ += begun_ - *rollback_from_;
  // Played again from there, the guesses are made again.
  for (Frame t = *rollback_from_; t < begun_; ++t) predicted_[t % ring] = false;
  for (Sums& s : sums_)
    if (s.frame > *rollback_from_ && !s.sent) s.have_local = false;
  rollback_from_.reset();
}

double Link::advantage() const {
  const std::size_t n = std::min(lead_samples_, leads_.size());
  if (n == 0) return 0;
  return std::accumulate(leads_.begin(), leads_.begin() + static_cast<std::ptrdiff_t>(n), 0.0) / static_cast<double>(n);
}

Duration Link::hold() {
  if (state_ != State::playing || begun_ < last_hold_ + hold_spacing) return Duration::zero();
  // Half the difference of both views: the error of the round trip, which
  // both share, cancels out. What this side is ahead by, up to a tick, is
  // waited at once: the clocks meet within a few holds, to a fraction of a
  // tick, with no tick ever twice as long.
  const double ahead = std::min((advantage() - their_lead_) / 2, 1.0);
  if (ahead < 0.2) return Duration::zero();
  last_hold_ = begun_;
  lead_samples_ = 0;  // the next samples show the clock after the hold
  return std::chrono::duration_cast<Duration>(config_.tick * ahead);
}

// --------------------------------------------------------------- checksums

Link::Sums& Link::sums_of(Frame t) {
  Sums& s = sums_[t / checksum_every % kept_sums];
  if (s.frame != t) s = Sums{t};
  return s;
}

std::size_t Link::held() const {
  std::size_t n = 0;
  for (const Sums& s : sums_) n += s.have_local || s.have_remote;
  return n;
}

void Link::checksum(Frame t, std::uint32_t sum) {
  if (state_ != State::playing || t % checksum_every != 0) return;
  Sums& s = sums_of(t);
  if (s.sent) return;  // final already
  s.local = sum;
  s.have_local = true;
}

void Link::compare_sums() {
  for (Sums& s : sums_) {
    // Final once every press before the tick is known and nothing is to be
    // played again before it.
    if (s.have_local && !s.sent && remote_have_ >= s.frame && !(rollback_from_ && *rollback_from_ < s.frame)) {
      s.sent = true;
      send(Checksum{s.frame, s.local}, Delivery::reliable);
    }
    if (!s.sent || !s.have_remote) continue;
    if (s.remote != s.local) {
      const Frame t = s.frame;
      send(Goodbye{Goodbye::desync}, Delivery::reliable);
      transport_.hang_up();
      end({Ending::desync, {}, t});
      return;
    }
    s = Sums{};  // compared, and alike
  }
}

void Link::on(const Checksum& m) {
  if (state_ != State::playing || m.frame % checksum_every != 0) return;
  // Sums for ticks long compared, or far ahead, are a stranger's.
  if (m.frame > std::uint64_t{begun_} + lookahead || m.frame + std::uint64_t{ring} < begun_) return;
  Sums& s = sums_of(m.frame);
  s.remote = m.sum;
  s.have_remote = true;
}

// ------------------------------------------------------------ the rest

void Link::on(const Ping& m) { send(Pong{m.stamp}, Delivery::unreliable); }

void Link::on(const Pong& m) {
  const std::uint32_t now = stamp();
  if (m.stamp > now) return;  // an answer to a ping never sent
  const Duration sample = std::chrono::milliseconds(now - m.stamp);
  if (sample > lost_after) return;
  // A ping sent before a stall ended measures the stall, not the line.
  if (now_ - last_heard_ >= stall_after) resumed_at_ = now_;
  if (started_ + std::chrono::milliseconds(m.stamp) < resumed_at_) return;
  // Smoothed as TCP smooths it: one sample moves it an eighth of the way.
  rtt_ = rtt_ ? (*rtt_ * 7 + sample) / 8 : sample;
}

void Link::on(const Goodbye& m) {
  if (state_ != State::playing) return;
  transport_.hang_up();
  end(m.reason == Goodbye::desync ? Ending{Ending::desync} : Ending{Ending::left_there});
}

}  // namespace netplay
