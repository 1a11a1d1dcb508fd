// Spectators of a network match: the host's stream of what both players
// settled, and the spectator's playback of it, which keeps up.
//
// The host's Stream hears the match as its Observer (observer.h) and
// publishes on a channel (console/netplay/watch.h): it never touches the
// players' link, and costs the same whatever the number of spectators. The
// host's screen is wrapped (Watched) so that the Stream's work is done in
// the match's own pauses and the players' line says how many watch.
//
// A Spectator is the drivable playback of every recording (Session::follow)
// whose recording grows: a late one is brought to the moment unseen, as a
// continue is, then follows a little behind the players (what both settled,
// held back half a second so that it plays smoothly). It takes only what the
// host signed, in order, and checks its game against the players' states.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "console/netplay/signing.h"
#include "console/netplay/watch.h"
#include "shell/netplay/observer.h"
#include "shell/session.h"

namespace netplay::watch {

using console::Duration;
using console::net::signing::PublicKey;
using console::net::signing::Signer;
using console::net::watch::Batch;
using console::net::watch::Channel;
using console::net::watch::Point;
using namespace std::chrono_literals;

inline constexpr Duration batch_every = 250ms;
inline constexpr Duration recording_every = 2s;
// An empty batch when nothing is settled for this long (a menu waits).
inline constexpr Duration quiet_every = 1s;
// A spectator says it is there this often, and is counted for this long.
inline constexpr Duration here_every = 3s;
inline constexpr Duration here_lasts = 10s;
// The most spectators the host keeps track of (a stranger could claim more).
inline constexpr std::size_t max_counted = 100'000;
// How long a spectator holds back what came, so that a batch late by up to
// this plays on without a stop.
inline constexpr Duration held_back = 500ms;
// No batch holds more events; what is left goes in the next.
inline constexpr std::size_t max_batch_events = 2000;

// The host's side.
class Stream : public Observer {
 public:
  Stream(Channel& channel, std::string code, const Signer& signer, Duration now);

  void settled(const shell::Session& session, shell::Session::Point at) override;
  void compared(Frame tick, shell::Session::Point at, std::uint32_t sum) override;
  // Publishes what is due, and hears who watches.
  void service(Duration now);
  // The match is over: everything left, and the last word.
  void finish(Duration now);
  int watchers() const { return static_cast<int>(heard_.size()); }
  std::uint64_t bytes_published() const { return bytes_; }
  std::uint64_t batches() const { return seq_; }

 private:
  void publish_batch(Duration now, bool last);
  void publish_recording(Duration now, bool last);
  std::uint64_t ms(Duration now) const;

  Channel& channel_;
  std::string code_;
  const Signer& signer_;
  Duration start_;
  std::vector<console::replay::Event> events_;  // those settled, within the limit of a recording
  std::size_t text_bytes_ = 0;
  bool full_ = false;
  Point settled_, published_, recorded_;
  bool recorded_once_ = false, finished_ = false;
  std::uint64_t seq_ = 0;  // the next batch's
  std::map<Frame, console::net::watch::Sum> noted_;  // states of ticks not yet settled
  std::vector<console::net::watch::Sum> ready_;      // settled, to go out
  Duration last_batch_{0}, last_recording_{0};
  std::map<std::string, Duration> heard_;
  std::uint64_t bytes_ = 0;
};

// The host's screen, through which the stream works in the match's pauses
// and the line beside the screen counts the spectators.
class Watched : public console::Frontend {
 public:
  Watched(console::Frontend& inner, Stream& stream) : inner_(inner), stream_(stream) {}
  void present(const console::Display& d) override { inner_.present(d); }
  console::Key read_key() override;
  bool key_waiting() override { return inner_.key_waiting(); }
  void sleep(Duration d) override;
  Duration now() override { return inner_.now(); }
  std::int64_t calendar_seconds() override { return inner_.calendar_seconds(); }
  void notice(const std::string& text) override { inner_.notice(text); }
  void progress(long key, long keys) override { inner_.progress(key, keys); }
  void players(int count) override { inner_.players(count); }
  void status(const std::string& text) override;
  void session_keys(bool work) override { inner_.session_keys(work); }
  void playback_state(const console::PlaybackState& s) override { inner_.playback_state(s); }
  bool keys_arrive_in_pauses() const override { return inner_.keys_arrive_in_pauses(); }

 private:
  void show_status();
  console::Frontend& inner_;
  Stream& stream_;
  std::string status_;
  int shown_watchers_ = 0;
};

struct Watching {
  enum Kind {
    ended,        // the match ended, and the spectator saw it to its end
    stopped,      // the spectator stopped watching (q)
    out_of_sync,  // its game and the players' differ: the stream is not theirs
  } kind = ended;
  std::string recording;  // what it saw, as --record writes it
};

class Spectator : private shell::Session::Growing {
 public:
  // `id`: this spectator's, 16 lower-case hexadecimal digits.
  Spectator(console::Frontend& screen, Channel& channel, std::string code, const PublicKey& key, std::string id);
  ~Spectator();
  Spectator(const Spectator&) = delete;
  Spectator& operator=(const Spectator&) = delete;

  // Waits for the stream, then watches it to its end, or until the viewer
  // stops; `options` as for any playback (--record, the GIFs).
  Watching watch(shell::Session::Options options);

  // --- what it took and left
  long taken() const { return taken_; }
  long dropped() const { return dropped_; }
  long checked() const { return checked_; }
  int watchers() const { return watchers_; }
  // How far behind the players the screen is, as last shown.
  std::optional<Duration> behind() const { return behind_; }

 private:
  class Screen;
  Grown more(std::vector<console::replay::Event>& events) override;
  void service();
  void take(const Batch& b);
  void take_recording(const Batch& b);
  void apply(const Batch& b);
  void drain_early();
  void on_poll(int player, shell::Session::Point at);
  std::optional<Duration> behind_now();

  console::Frontend& outer_;
  std::unique_ptr<Screen> screen_;
  Channel& channel_;
  std::string code_;
  PublicKey key_;
  std::string id_;
  shell::Session* session_ = nullptr;

  // The stream as verified: the events before point_.events, then the open
  // idle run of point_.idle polls, if any.
  std::vector<console::replay::Event> stream_;
  Point point_;
  std::uint64_t next_seq_ = 0;
  bool started_ = false, ended_ = false;
  bool live_ = false;  // the last taken was a batch as it came, not a recording
  bool hears_recordings_ = true;  // subscribed to the recording: until it follows
  std::map<std::uint64_t, Batch> early_;  // batches after a gap, until a recording fills it
  std::map<Point, std::uint32_t> sums_;    // the players' states, to check
  // What is played: up to shown_, which follows point_ by held_back.
  struct Release {
    Duration at;
    Point to;
  };
  std::deque<Release> releases_;
  Point shown_;
  // When each batch was made, by the host's clock, and when the last came.
  std::deque<std::pair<Point, std::uint64_t>> made_;
  std::uint64_t last_at_ms_ = 0;
  Duration last_came_{0};
  Point playing_;  // where the playback stands
  Duration last_here_{-1h};
  int watchers_ = 0;
  long taken_ = 0, dropped_ = 0, checked_ = 0;
  bool desync_ = false;
  // --record, written as the match comes: the events before recorded_.
  void record();
  console::RecordSink* record_ = nullptr;
  std::size_t recorded_ = 0, recorded_bytes_ = 0;
  bool record_cut_ = false;
  int speed_ = 100;  // the session's pace at 1x
  std::optional<Duration> behind_;
};

}  // namespace netplay::watch
