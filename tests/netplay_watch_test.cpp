// Spectators of a network match: the real game hosted on this side against
// a side that is only its link, published on a meeting point in the same
// process; then spectators, each playing the game as the players did (so one
// after the other, afterwards), each on a clock of its own from the moment
// it joined, from what the meeting point carried.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/keymap.h"
#include "console/netplay/meeting.h"
#include "console/netplay/signing.h"
#include "console/netplay/watch.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "shell/netplay/play.h"
#include "shell/netplay/watch.h"
#include "shell/shell.h"
#include "shell/trace.h"
#include "tests/net/broker.h"
#include "tests/net/watched.h"
#include "tests/net/fake_line.h"
#include "tests/net/seat.h"
#include "tests/support.h"

namespace {

using netplay::Frame;
using netplay::Press;
using testing_support::Broker;
using testing_support::FakeLine;
using testing_support::LineShape;
using testing_support::Peer;
using testing_support::Seat;
using namespace std::chrono_literals;
namespace key = console::keycode;
namespace net = console::net::watch;
namespace signing = console::net::signing;
using namespace testing_support::watched;

console::Duration median(std::vector<console::Duration> v) {
  if (v.empty()) return console::Duration::max();
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One match on a line with some jitter, published: every test watches it.
struct Published {
  Broker broker;
  signing::Signer signer;
  Hosted hosted;
};
const Published& published() {
  static Published* p = [] {
    auto* made = new Published;
    made->hosted = host(three_bouts(), {.delay = 40ms, .jitter = 15ms, .seed = 3}, &made->broker, &made->signer,
                        {"00000000000000b1", "00000000000000b2", "00000000000000b3"});
    return made;
  }();
  return *p;
}

TEST(NetplayWatch, TheMatchPlaysThreeBoutsToTheEnd) {
  const Published& p = published();
  ASSERT_EQ(p.hosted.result.kind, netplay::Result::played);
  std::ostringstream trace;
  const auto outcome = console::replay::play_headless(testing_support::parsed(p.hosted.record), shell::main,
                                                      shell::trace_state, trace);
  EXPECT_EQ(outcome.kind, console::replay::Outcome::Complete);
  EXPECT_NE(trace.str().find("|      Manche : 3     |"), std::string::npos);
  EXPECT_NE(trace.str().find("|  JOUEUR 2 GAGNE !   |"), std::string::npos);
  EXPECT_NE(p.hosted.last_screen.find("GRONAK version 1.00"), std::string::npos) << p.hosted.last_screen;
}

TEST(NetplayWatch, EverySpectatorsRecordingIsThePlayersByteForByte) {
  const Published& p = published();
  // From before the match, in the first bout, the second, the third, and
  // after the match is over.
  for (const console::Duration join : {0s, 20s, 50s, 80s, 200s}) {
    SCOPED_TRACE(join.count());
    Broker broker = p.broker;
    const Seen s = spectate(broker, p.signer.public_key(), join);
    EXPECT_EQ(s.result.kind, netplay::watch::Watching::ended);
    EXPECT_EQ(s.result.recording, p.hosted.record);
    EXPECT_EQ(s.last_screen, p.hosted.last_screen);
    EXPECT_EQ(s.dropped, 0);
    // The players' states, checked along the way (every 32nd tick that
    // begins at a poll, from where it joined).
    if (join < 100s) {
      EXPECT_GT(s.checked, 10);
    }
    if (join == 0s) {
      std::vector<console::Duration> b = s.behind;
      std::sort(b.begin(), b.end());
      ASSERT_FALSE(b.empty());
      std::cout << "a spectator from the start: behind the players " << b[b.size() / 2].count() / 1000 << " ms (median), "
                << b[b.size() * 99 / 100].count() / 1000 << " ms (99th percentile); the meeting point sent it "
                << static_cast<double>(s.bytes_in) / std::chrono::duration<double>(s.watched_for).count() << " B/s\n";
    }
  }
}

TEST(NetplayWatch, ALateJoinerInTheThirdBoutIsBroughtToTheMomentUnseenAndFollowsASecondBehind) {
  const Published& p = published();
  Broker broker = p.broker;
  Recorded record;
  const Seen s = spectate(broker, p.signer.public_key(), 80s, {}, "00000000000000a1", &record);
  ASSERT_EQ(s.result.kind, netplay::watch::Watching::ended);
  // Its --record file too, written as the match came.
  EXPECT_EQ(record.text, p.hosted.record);
  std::cout << "a spectator joining in the third bout: " << s.first_shown.count() / 1000
            << " ms from joining to the first screen, at the moment\n";
  EXPECT_LT(s.first_shown, 3s);
  // The first screen it shows is the third bout's, and its last the players'.
  EXPECT_EQ(s.first_screen.substr(0, 22), "***** Manche 3 ***** \n") << s.first_screen;
  EXPECT_EQ(s.last_screen, p.hosted.last_screen);
  EXPECT_EQ(s.result.recording, p.hosted.record);
  // About a second behind the players, and says so.
  ASSERT_GT(s.behind.size(), 100u);
  EXPECT_LT(median(s.behind), 1500ms);
  EXPECT_GT(median(s.behind), 300ms);
  const bool says = std::any_of(s.lines.begin(), s.lines.end(), [](const std::string& l) {
    return l.rfind("Regarde 1x retard:", 0) == 0 && l.find(" spect:3 Fin:direct") != std::string::npos && l.size() <= 47;
  });
  EXPECT_TRUE(says) << testing::PrintToString(s.lines);
}

TEST(NetplayWatch, PausedTheSpectatorFallsBehindAndEndBringsItBackToTheMoment) {
  const Published& p = published();
  Broker broker = p.broker;
  const Seen s = spectate(broker, p.signer.public_key(), 10s,
                          {{20s, console::Key{' '}}, {28s, console::Key{0, false, console::Command::live}}});
  ASSERT_EQ(s.result.kind, netplay::watch::Watching::ended);
  EXPECT_EQ(s.result.recording, p.hosted.record);
  const auto most = *std::max_element(s.behind.begin(), s.behind.end());
  EXPECT_GT(most, 7s);
  // After End, a second behind again.
  const std::vector<console::Duration> after(s.behind.end() - 50, s.behind.end());
  EXPECT_LT(median(after), 1500ms);
  const bool paused = std::any_of(s.lines.begin(), s.lines.end(),
                                  [](const std::string& l) { return l.rfind("Pause 1x retard:", 0) == 0; });
  EXPECT_TRUE(paused);
}

TEST(NetplayWatch, TakingOverIsNoSpectatorsKeyItWatchesOnToTheEnd) {
  // t takes over a recording's game; a spectator's is the players' match,
  // which goes on without it.
  const Published& p = published();
  Broker broker = p.broker;
  const Seen s = spectate(broker, p.signer.public_key(), 10s, {{20s, console::Key{'t'}}, {21s, console::Key{'T'}}});
  ASSERT_EQ(s.result.kind, netplay::watch::Watching::ended);
  EXPECT_EQ(s.result.recording, p.hosted.record);
  EXPECT_EQ(s.last_screen, p.hosted.last_screen);
}

TEST(NetplayWatch, ThePlayersLineCountsTheSpectatorsAndTheirRollbacksAreTheSameWithout) {
  const LineShape bad{.delay = 80ms, .jitter = 30ms, .drop_percent = 5, .duplicate_percent = 3, .seed = 5};
  Broker broker;
  signing::Signer signer;
  const Hosted watched = host(three_bouts(), bad, &broker, &signer, {"00000000000000c1", "00000000000000c2"});
  const Hosted alone = host(three_bouts(), bad, nullptr, nullptr);
  Broker unwatched;
  const Hosted nobody = host(three_bouts(), bad, &unwatched, &signer);
  ASSERT_EQ(watched.result.kind, netplay::Result::played);
  EXPECT_GT(alone.rollbacks, 5);
  EXPECT_EQ(watched.rollbacks, alone.rollbacks);
  EXPECT_EQ(watched.result.ticks, alone.result.ticks);
  EXPECT_EQ(watched.record, alone.record);
  EXPECT_NE(watched.statuses.find(" retard:2 spect:2\n"), std::string::npos) << watched.statuses;
  EXPECT_EQ(alone.statuses.find("spect:"), std::string::npos);
  EXPECT_EQ(nobody.statuses.find("spect:"), std::string::npos);
  // What the host publishes is the same, to a digit of the count, for two
  // spectators as for none: the broker does the fan-out.
  auto upload = [](const Broker& b) {
    std::uint64_t bytes = 0;
    for (const Broker::Published& m : b.log) bytes += m.from ? m.payload.size() : 0;
    return bytes;
  };
  const double with = static_cast<double>(upload(broker)), without = static_cast<double>(upload(unwatched));
  EXPECT_NEAR(with / without, 1.0, 0.01) << with << " " << without;
  const double seconds = std::chrono::duration<double>(alone.ended_at).count();
  std::cout << "host's upload to the meeting point: " << with / seconds << " B/s (2 spectators), " << without / seconds
            << " B/s (none), over " << seconds << " s\n";
}

TEST(NetplayWatch, ASpectatorThatMissesBatchesGoesOnFromTheNextRecording) {
  const Published& p = published();
  Broker broker = p.broker;
  std::erase_if(broker.log, [](const Broker::Published& m) {
    return m.topic == net::batch_topic(code) && m.at > 50s && m.at < 51s;
  });
  const Seen s = spectate(broker, p.signer.public_key(), 10s);
  EXPECT_EQ(s.result.kind, netplay::watch::Watching::ended);
  EXPECT_EQ(s.result.recording, p.hosted.record);
  EXPECT_EQ(s.last_screen, p.hosted.last_screen);
}

TEST(NetplayWatch, ASpectatorWhoHearsNothingMoreFromTheHostIsTold) {
  const Published& p = published();
  Broker broker = p.broker;
  std::erase_if(broker.log, [](const Broker::Published& m) { return m.from && m.at > 30s; });
  const Seen s = spectate(broker, p.signer.public_key(), 10s, {{60s, console::Key{'q'}}});
  EXPECT_EQ(s.result.kind, netplay::watch::Watching::stopped);
  // What came is the match's beginning, but for its last line, an idle run
  // that the players went on with.
  const std::string& seen = s.result.recording;
  const std::string whole_lines = seen.substr(0, seen.rfind('\n', seen.size() - 2) + 1);
  EXPECT_GT(whole_lines.size(), 1000u);
  EXPECT_EQ(p.hosted.record.compare(0, whole_lines.size(), whole_lines), 0);
  const bool told = std::any_of(s.lines.begin(), s.lines.end(), [](const std::string& l) {
    return l == "Regarde : plus rien de l'hote depuis 5 s (q pour sortir)";
  });
  EXPECT_TRUE(told) << testing::PrintToString(s.lines);
  // One who comes after the host went quiet has a recording and nothing
  // since: it waits, and q stops it.
  const Seen late = spectate(broker, p.signer.public_key(), 40s, {{5s, console::Key{'q'}}});
  EXPECT_EQ(late.result.kind, netplay::watch::Watching::stopped);
  EXPECT_EQ(late.lines.front(), "Regarde : en attente de la partie (q pour sortir)");
}

// A stream the host's key signed but whose game is not the players' (a host
// gone wrong): the spectator's own game is checked against their states.
TEST(NetplayWatch, ASpectatorWhoseGameIsNotThePlayersStopsAndSaysSo) {
  const Published& p = published();
  Broker broker = p.broker;
  int changed = 0;
  for (Broker::Published& m : broker.log) {
    if (m.topic != net::batch_topic(code) || !m.from) continue;
    net::Batch b = *net::open(m.payload, p.signer.public_key());
    if (b.sums.empty() || m.at < 40s) continue;
    for (net::Sum& sum : b.sums) sum.value ^= 1;
    m.payload = net::write(b, p.signer);
    ++changed;
  }
  ASSERT_GT(changed, 10);
  const Seen s = spectate(broker, p.signer.public_key(), 10s);
  EXPECT_EQ(s.result.kind, netplay::watch::Watching::out_of_sync);
  EXPECT_LT(s.result.recording.size(), p.hosted.record.size());
  EXPECT_EQ(s.notices, std::vector<std::string>{"Partie regardee differente de celle des joueurs : arretee"});
}

// Forgeries put on the code's topics by a third party.
TEST(NetplayWatch, ForgedBatchesAreIgnoredByEverySpectator) {
  const Published& p = published();
  signing::Signer other;
  // The real batches, in the order published.
  std::vector<std::pair<console::Duration, net::Batch>> real;
  for (const Broker::Published& m : p.broker.log)
    if (m.topic == net::batch_topic(code))
      real.push_back({m.at, *net::open(m.payload, p.signer.public_key())});
  ASSERT_GT(real.size(), 200u);
  Broker broker = p.broker;
  int forged = 0;
  for (std::size_t i = 40; i + 1 < real.size(); i += 37) {
    const auto& [at, next] = real[i + 1];
    // The next batch as it should come, with player 2's keys changed.
    net::Batch lie = next;
    for (auto& e : lie.events)
      if (e.kind == console::replay::Event::Key) e.value = key::ctrl;
    const console::Duration just_before = at - 1ms;
    broker.inject(just_before, net::batch_topic(code), net::write(lie, other));  // another key
    const std::string body = net::body_of(lie);
    broker.inject(just_before, net::batch_topic(code), body);                    // none
    broker.inject(just_before, net::batch_topic(code), body + "sig " + std::string(128, '0') + "\n");
    // A real batch again, out of order, and one re-claiming settled ticks.
    broker.inject(just_before, net::batch_topic(code), net::write(real[i - 10].second, p.signer));
    net::Batch again = real[i].second;
    again.seq = next.seq;
    broker.inject(just_before, net::batch_topic(code), net::write(again, other));
    forged += 5;
  }
  // A recording from another key, retained for those who come late.
  std::optional<net::Batch> last_recording;
  for (const Broker::Published& m : p.broker.log)
    if (m.topic == net::recording_topic(code)) last_recording = net::open(m.payload, p.signer.public_key());
  ASSERT_TRUE(last_recording);
  net::Batch fake_recording = *last_recording;
  fake_recording.events.resize(3);
  fake_recording.to = {3, 0};
  broker.inject(79s, net::recording_topic(code), net::write(fake_recording, other), true);
  for (const console::Duration join : {0s, 80s}) {
    SCOPED_TRACE(join.count());
    Broker mine = broker;
    const Seen s = spectate(mine, p.signer.public_key(), join);
    EXPECT_EQ(s.result.kind, netplay::watch::Watching::ended);
    EXPECT_EQ(s.result.recording, p.hosted.record);
    EXPECT_GE(s.dropped, join == 0s ? forged : 1);
  }
}

}  // namespace

namespace {

// What a stranger may put on the code's topics reads only when it is
// exactly what a host writes.
TEST(NetplayWatchMessages, ABatchReadsOnlyAsWrittenAndOpensOnlyWithTheHostsKey) {
  const std::string good =
      "gronak-watch 1\nkind batch\nseq 7\nat 2000\nfrom 3 4\nto 5 0\nwatchers 0\nend 0\nsum 4 0 99\nlines 2\nidle 9\nkey 58\n";
  const auto batch = net::parse_body(good);
  ASSERT_TRUE(batch);
  EXPECT_EQ(net::body_of(*batch), good);
  const struct {
    const char* what;
    std::string from, to;
  } bad[] = {
      {"another version", "gronak-watch 1\n", "gronak-watch 2\n"},
      {"a field out of order", "seq 7\nat 2000\n", "at 2000\nseq 7\n"},
      {"a leading zero", "seq 7\n", "seq 07\n"},
      {"a point going back", "to 5 0\n", "to 3 3\n"},
      {"lines fewer than the events", "to 5 0\n", "to 6 0\n"},
      {"an open run that shrinks", "idle 9\n", "idle 3\n"},
      {"a versus line inside", "idle 9\n", "versus\n"},
      {"a comment among the lines", "key 58\n", "# key 58\n"},
      {"a count of lines that lies", "lines 2\n", "lines 3\n"},
      {"a state outside the batch", "sum 4 0 99\n", "sum 2 0 99\n"},
      {"a bare word", "end 0\n", "end\n"},
      {"an end that is neither", "end 0\n", "end 2\n"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    std::string text = good;
    text.replace(text.find(c.from), c.from.size(), c.to);
    EXPECT_FALSE(net::parse_body(text)) << text;
  }
  signing::Signer host, stranger;
  const std::string message = net::write(*batch, host);
  EXPECT_TRUE(net::open(message, host.public_key()));
  EXPECT_FALSE(net::open(message, stranger.public_key()));
  EXPECT_FALSE(net::open(good, host.public_key()));
  std::string flipped = message;
  flipped[flipped.find("key 58")] = 'K';
  EXPECT_FALSE(net::open(flipped, host.public_key()));
  // The fuzzer's seeds are batches and a recording that read.
  for (const char* seed : {"first.txt", "last.txt", "recording.txt"}) {
    std::ifstream in(std::string(GRONAK_SOURCE_DIR) + "/tests/fuzz/seeds/watch_batch/" + seed, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(net::parse_body(text)) << seed;
  }
  EXPECT_EQ(net::parse_here(net::write_here("00000000000000a1")), "00000000000000a1");
  EXPECT_FALSE(net::parse_here(net::write_here("0000000000000A1x")));
}

// The key that signs what spectators are sent comes with the code's first
// message, the host's offer, and stays in the word that the match is full;
// an answer has none.
TEST(NetplayWatchMessages, TheHostsKeyComesWithTheCodesFirstMessage) {
  namespace meet = console::net::meeting;
  signing::Signer host;
  const std::string key = signing::show_key(host.public_key());
  const meet::Message offer{meet::Message::Kind::offer, "1.0.0", "0123456789abcdef", "", "v=0\r\n", key};
  const meet::Message full{meet::Message::Kind::full, "1.0.0", "0123456789abcdef", "", "", key};
  for (const meet::Message& m : {offer, full}) {
    const auto read = meet::parse(meet::write(m));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, m);
    EXPECT_EQ(signing::read_key(read->watch), host.public_key());
  }
  meet::Message answer{meet::Message::Kind::answer, "1.0.0", "fedcba9876543210", "0123456789abcdef", "v=0\r\n", key};
  EXPECT_EQ(meet::write(answer), "");
  meet::Message short_key = offer;
  short_key.watch.pop_back();
  EXPECT_EQ(meet::write(short_key), "");
  EXPECT_FALSE(meet::parse(meet::write(offer) + "watch " + key + "\n"));
}

}  // namespace
