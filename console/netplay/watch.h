// Watching a network match: what its host publishes at the meeting point for
// any number of spectators, beside the players' own messages (meeting.h),
// and what a spectator sends, which is only that it is there. The broker
// does the fan-out: the host publishes once, whoever listens.
//
// The match is its recording, and the host publishes only what both players
// have settled: in a batch every quarter of a second or so, the events
// settled since the last, and every few seconds the whole recording so far,
// retained, from which a spectator who comes late starts. Both are signed by
// the host's key (signing.h), whose public half comes with the code's first
// message; a spectator reads nothing else.
//
// Where the stream stands is a point of the recording: the events settled,
// and the polls of the idle run after them that are settled too (that run
// is still open: the next batch gives it again, grown, as its first event).
//
// Topics, under the code's (meeting::topic):
//   watch/batch      the batches (not retained)
//   watch/recording  the recording so far (retained)
//   watch/here       a spectator's word that it is there, every few seconds;
//                    the host counts those it heard lately
//
// A batch or a recording is text, lines parted by "\n", in this order:
//   gronak-watch 1
//   kind batch | recording
//   seq N          batches count from 0; a recording, the last batch it holds
//   at MS          the host's clock, in milliseconds since the stream began
//   from E I       the point before its events (a recording's: 0 0)
//   to E I         the point after them
//   watchers N     the spectators the host counts
//   end 0 | 1      1: the match is over, nothing follows
//   sum E I V      (0 or more) the state V of the game at a point where a
//                  tick began, from E I on and before E' I'
//   lines N        then N lines of the recording, as --record writes them
//   sig HEX        the host's signature of every byte before this line
// A spectator's word: "gronak-watch 1", "kind here", "id" and 16 lower-case
// hexadecimal digits. Every message is a stranger's until it reads: taken
// whole and exact, or not at all.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/netplay/signing.h"
#include "console/recording/replay.h"

namespace console::net::watch {

// What the meeting point carries: the other engineers' broker client stands
// behind it with an adapter of a few lines; the tests have a fake.
struct Message {
  std::string topic, payload;
  bool retained = false;
};
class Channel {
 public:
  virtual ~Channel() = default;
  virtual void subscribe(const std::string& topic) = 0;
  virtual void unsubscribe(const std::string& topic) = 0;
  virtual void publish(const std::string& topic, const std::string& payload, bool retain) = 0;
  // A message that came, if any; never waits.
  virtual bool receive(Message& message) = 0;
};

inline constexpr std::string_view first_line = "gronak-watch 1";
// Batches are small; a recording is at most a recording's limit, and its
// lines in the message.
inline constexpr std::size_t max_batch = 64 * 1024;
inline constexpr std::size_t max_message = replay::max_recording_bytes + 16 * 1024;
inline constexpr std::size_t max_sums = 256;
inline constexpr std::uint32_t max_watchers = 1'000'000;

std::string batch_topic(std::string_view code);
std::string recording_topic(std::string_view code);
std::string here_topic(std::string_view code);

struct Point {
  std::uint64_t events = 0, idle = 0;
  auto operator<=>(const Point&) const = default;
};
struct Sum {
  Point at;
  std::uint32_t value = 0;
  bool operator==(const Sum&) const = default;
};

struct Batch {
  enum class Kind { batch, recording };
  Kind kind = Kind::batch;
  std::uint64_t seq = 0;
  std::uint64_t at_ms = 0;
  Point from, to;
  std::uint32_t watchers = 0;
  bool last = false;
  std::vector<Sum> sums;
  // Those of [from.events, to.events): from the Versus event on when from
  // is the start.
  std::vector<replay::Event> events;
};
bool operator==(const Batch& a, const Batch& b);

// The message as published, signed; empty when `batch` would not read back
// (a field out of its bounds), so that nothing is sent that is refused.
std::string write(const Batch& batch, const signing::Signer& signer);
// The text before the signature, unsigned (the fuzzer's, and write's).
std::string body_of(const Batch& batch);
// A published message: its batch, when `key` signed it and it reads.
std::optional<Batch> open(std::string_view message, const signing::PublicKey& key);
// The batch an unsigned body reads as.
std::optional<Batch> parse_body(std::string_view body);

// A spectator's word that it is there.
std::string write_here(std::string_view id);
std::optional<std::string> parse_here(std::string_view message);

}  // namespace console::net::watch
