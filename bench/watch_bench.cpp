// Spectators' figures (make bench): a three-bout network match hosted by the
// real game (tests/net/watched.h), published on a meeting point in the same
// process, watched by 100 spectators who join at moments spread over it, each
// playing the game as the players did on a virtual clock of its own:
// - the host's upload with 0 and with 100 spectators (it must not grow);
// - what the meeting point sends a spectator a second;
// - how far behind the players the spectators are (every 100 ms of each);
// - a spectator who joins in the third bout: from joining to its first
//   screen, at the moment;
// - and that every spectator's recording is the players', byte for byte.
//
//   gronak_watch_bench
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/net/watched.h"

namespace {

using namespace testing_support::watched;
using testing_support::Broker;

std::uint64_t upload(const Broker& b) {
  std::uint64_t bytes = 0;
  for (const Broker::Published& p : b.log) bytes += p.from ? p.payload.size() : 0;
  return bytes;
}

double ms(console::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

console::Duration at_percent(std::vector<console::Duration> v, int percent) {
  std::sort(v.begin(), v.end());
  return v.empty() ? console::Duration{0} : v[std::min(v.size() - 1, v.size() * percent / 100)];
}

}  // namespace

int main() {
  constexpr int spectators = 100;
  const testing_support::LineShape line{.delay = 40ms, .jitter = 15ms, .seed = 3};
  signing::Signer signer;
  std::vector<std::string> ids;
  for (int i = 0; i < spectators; ++i) {
    char id[17];
    std::snprintf(id, sizeof id, "%016x", 0xa000 + i);
    ids.emplace_back(id);
  }
  Broker nobody, hundred;
  const Hosted alone = host(three_bouts(), line, &nobody, &signer);
  const Hosted watched = host(three_bouts(), line, &hundred, &signer, ids);
  const double seconds = std::chrono::duration<double>(watched.ended_at).count();
  std::printf("the match: %.1f s, %ld rollbacks (%ld with 100 spectators), recordings %s\n", seconds, alone.rollbacks,
              watched.rollbacks, alone.record == watched.record ? "the same" : "DIFFERENT");
  std::printf("the host's upload to the meeting point: %.0f B/s with no spectator, %.0f B/s with 100\n",
              static_cast<double>(upload(nobody)) / seconds, static_cast<double>(upload(hundred)) / seconds);

  std::vector<console::Duration> behind, to_moment;
  double bytes_per_second = 0;
  int same = 0;
  for (int i = 0; i < spectators; ++i) {
    const console::Duration join = std::chrono::milliseconds(static_cast<long>(seconds * 1000 * i / spectators));
    Broker b = hundred;
    const Seen s = spectate(b, signer.public_key(), join, {}, ids[static_cast<std::size_t>(i)]);
    same += s.result.recording == watched.record && s.last_screen == watched.last_screen;
    behind.insert(behind.end(), s.behind.begin(), s.behind.end());
    bytes_per_second += static_cast<double>(s.bytes_in) / std::chrono::duration<double>(s.watched_for).count();
    // The third bout began at 66 s.
    if (join > 70s && join < 115s) to_moment.push_back(s.first_shown);
  }
  std::printf("the meeting point sends a spectator %.0f B/s (mean of 100)\n", bytes_per_second / spectators);
  std::printf("behind the players: %.0f ms median, %.0f ms at the 99th percentile (%zu samples)\n",
              ms(at_percent(behind, 50)), ms(at_percent(behind, 99)), behind.size());
  std::printf("joining in the third bout, to the first screen at the moment: %.0f ms median, %.0f ms at most (%zu)\n",
              ms(at_percent(to_moment, 50)), ms(at_percent(to_moment, 100)), to_moment.size());
  std::printf("recordings and last screens the players' own: %d of %d\n", same, spectators);
  return same == spectators ? 0 : 1;
}
