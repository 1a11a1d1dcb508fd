// The netplay core: the link between the two sides of a network match, the
// same over ENet and over the page's WebRTC. It knows nothing of the game:
// it hands out each tick's press of both players, predicts "no key" where
// the other side's has not come yet, and says from which tick the game must
// be played again when a prediction was wrong. Around that: the handshake,
// acknowledgements, the round trip, both clocks kept in step, checksums of
// the state at agreed ticks, and the end of the link (a goodbye, a refusal,
// silence, a desync). The transports under it are console/netplay/.
//
// Ticks are counted from 0 once the handshake is done. Each side's press
// for tick t is read at tick t - input_delay and sent at once, again in
// every packet until the other side says it has it; the first input_delay
// ticks have no press. Packets carry no more than the ticks they name, so
// nothing a peer sends can make this side hold more than a fixed amount.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "console/frontend.h"
#include "console/netplay/transport.h"
#include "shell/netplay/protocol.h"

namespace netplay {

using console::Duration;
using namespace std::chrono_literals;

enum class Role { host, guest };

// No packet for this long and the other side is taken for gone.
inline constexpr Duration lost_after = 5s;
// Nothing heard for this long is a stall of the other side (or of the line),
// said beside the screen; the round trips across it are not the line's.
inline constexpr Duration stall_after = 1s;
// How long a terminal's host waits for the hello of a player who connected.
inline constexpr Duration default_hello_within = 2s;
// Ticks the game may run on predictions before it waits for the other side.
inline constexpr Frame max_prediction = 10;
// Both sides compare the state of every tick that is a multiple of this.
inline constexpr Frame checksum_every = 32;
inline constexpr std::uint8_t max_input_delay = 8;
inline constexpr std::uint8_t default_input_delay = 2;
inline constexpr Duration ping_every = 250ms;
// A side that begins no tick (a long pause, a wait) still sends this often.
inline constexpr Duration resend_every = 100ms;

struct Config {
  Role role = Role::host;
  std::string version;                          // this side's GRONAK, as --version says
  std::uint8_t input_delay = default_input_delay;  // asked for; the larger of both is agreed
  std::uint32_t seed = 0;                       // a host's: the match's first seed
  std::uint16_t speed = 100;                    // a host's: the pace of both sides
  Duration tick = 30ms;                         // one tick at that pace, for the clocks
  // A guest's: how long it tries to reach its host before it gives up as
  // unreachable; none, until its player gives up (the page's, whose host
  // may take minutes to paste the answer).
  std::optional<Duration> reach_for;
  // A host's: a player who has not said hello this long after connecting
  // loses the seat to the next, so that a stranger who connects and stays
  // silent holds it no longer; none, where no stranger can connect (the
  // page's line, made for the one answer pasted, whose other tab may be in
  // the background and slow to speak).
  std::optional<Duration> hello_within;
};

// How long a terminal's guest tries to reach its host.
inline constexpr Duration default_reach_for = 30s;

// What the handshake settled.
struct Terms {
  std::uint8_t input_delay = 0;
  std::uint32_t seed = 0;
  std::uint16_t speed = 100;
};

struct Ending {
  enum Kind : int {
    none,
    refused,      // the two versions differ: `their_version` is the other's
    left_there,   // the other side said goodbye
    left_here,    // this side did (leave)
    lost,         // nothing heard for lost_after, or the line dropped
    unreachable,  // the line closed before the two sides met
    busy,         // a guest's host has a match under way, and took no other player
    desync,       // the states differ at tick `frame` (0 when the other side found it)
  } kind = none;
  std::string their_version;
  Frame frame = 0;

  Ending() = default;
  Ending(Kind k, std::string version = {}, Frame t = 0) : kind(k), their_version(std::move(version)), frame(t) {}
};

class Link : private Receiver {
 public:
  enum class State { waiting, greeting, playing, ended };

  Link(console::net::Transport& transport, Config config, Duration now);

  // Reads every packet that came, answers, sends what is due, notices a
  // link that went quiet. Call it often: at every tick and in every pause.
  void service(Duration now);
  State state() const { return state_; }
  const Terms& terms() const { return terms_; }
  const Ending& ending() const { return ending_; }
  Role role() const { return config_.role; }
  // A host that refused a player of another version waits on; this names it.
  const std::string& refused_version() const { return refused_version_; }
  // A guest still trying to reach its host: how long it goes on trying.
  std::optional<Duration> reach_left() const;
  // Ends the match from this side: a goodbye, and the line let go.
  void leave();

  // --- ticks (while playing)
  // Ticks begun so far: the game stands in tick begun() - 1.
  Frame begun() const { return begun_; }
  // Whether tick t may begin now: no more than max_prediction ticks beyond
  // the other side's last known press.
  bool can_begin(Frame t) const { return t < remote_have_ + max_prediction; }
  // Whether beginning tick t now takes a key of this side's: it is a new
  // tick, and no key went to its slot between ticks.
  bool room_for_key(Frame t) const {
    return state_ == State::playing && t >= begun_ && local_decided_ <= t + terms_.input_delay;
  }
  // Begins tick t. For a new tick, `key` (taken when room_for_key said so)
  // is this side's press for tick t + input_delay; a tick begun again (the
  // game played again) takes nothing.
  void begin(Frame t, std::optional<Press> key);
  // Whether a key pressed between ticks has a slot to go to now.
  bool room_between() const { return state_ == State::playing && local_decided_ == begun_ + terms_.input_delay; }
  // Between two ticks: a key pressed now goes out at once, as the press for
  // the next tick's slot, so that the other side has it a tick earlier.
  void between(Press key);
  // This side's press for tick t (no key before the first slot).
  Press local(Frame t) const;
  // The other side's press for tick t: its own once it has come; until then
  // "no key", and the tick is marked as played on a prediction.
  Press remote(Frame t);
  bool confirmed(Frame t) const { return t < remote_have_; }
  // The first tick played on a prediction that turned out wrong.
  std::optional<Frame> rollback_from() const { return rollback_from_; }
  // The game went back to rollback_from() and plays on from there.
  void rolled_back();
  // How long to wait before the next tick so that neither side runs ahead:
  // a tick now and then while this side is ahead, else nothing.
  Duration hold();
  // The state at the start of tick t, for the ticks both sides compare.
  void checksum(Frame t, std::uint32_t sum);
  // Whether the other side has every press of this side's settled so far.
  bool all_delivered() const { return peer_has_ == local_decided_; }

  // --- figures
  std::optional<Duration> round_trip() const { return rtt_; }
  bool relayed() const { return transport_.relayed(); }
  // How long nothing has come from the other side (lost at lost_after).
  Duration quiet() const { return now_ - last_heard_; }
  long rollbacks() const { return rollbacks_; }
  long ticks_played_again() const { return replayed_; }
  // The other side's lead as this side sees it, in ticks.
  double advantage() const;
  // What this link holds beyond its fixed buffers (the fuzzer's bound).
  std::size_t held() const;

 private:
  static constexpr Frame ring = 256;
  // The farthest ahead of this side's ticks that a press of the other's is
  // taken: far beyond what two sides in step can be apart.
  static constexpr Frame lookahead = ring / 2;
  static constexpr std::size_t kept_sums = 16;

  void on(const Hello& m) override;
  void on(const Welcome& m) override;
  void on(const Refuse& m) override;
  void on(const Inputs& m) override;
  void on(const Ping& m) override;
  void on(const Pong& m) override;
  void on(const Checksum& m) override;
  void on(const Goodbye& m) override;
  void start_playing(const Terms& terms);
  void end(Ending e);
  template <class M>
  void send(const M& m, console::net::Delivery d) {
    encode(m, packet_);
    transport_.send(packet_, d);
  }
  void send_inputs();
  void compare_sums();
  std::uint32_t stamp() const;

  console::net::Transport& transport_;
  std::vector<std::uint8_t> packet_;  // the one being sent
  Config config_;
  State state_ = State::waiting;
  Terms terms_;
  Ending ending_;
  std::string refused_version_;
  Duration now_{0}, started_{0}, last_heard_{0}, last_ping_{0}, last_inputs_{0}, greeted_at_{0};
  Duration resumed_at_{0};  // when the other side was heard again after a stall
  bool hello_sent_ = false;

  std::array<Press, ring> local_{}, remote_{};
  std::array<bool, ring> predicted_{};  // the other side's press was guessed for this tick
  Frame local_decided_ = 0;  // this side's slots settled so far
  Frame peer_has_ = 0;       // of them, those the other side has
  Frame remote_have_ = 0;    // the other side's slots known so far
  Frame begun_ = 0;
  std::optional<Frame> rollback_from_;

  std::optional<Duration> rtt_;
  std::array<double, 16> leads_{};  // this side's lead, one sample per inputs packet
  std::size_t lead_samples_ = 0;
  double their_lead_ = 0;
  Frame last_hold_ = 0;

  // Both sides' sums of one compared tick, in a ring of kept_sums: a tick
  // kept_sums compared ticks ago is long done when its place is taken.
  struct Sums {
    Frame frame = 0;
    bool have_local = false, sent = false, have_remote = false;
    std::uint32_t local = 0, remote = 0;
  };
  Sums& sums_of(Frame t);
  std::array<Sums, kept_sums> sums_{};
  long rollbacks_ = 0, replayed_ = 0;
};

}  // namespace netplay
