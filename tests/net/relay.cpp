// The test relay: a bad line between two GRONAKs on 127.0.0.1. UDP packets
// from a client to LISTEN go on to 127.0.0.1:TARGET and the answers back,
// each delayed by DELAY ± JITTER ms (which reorders them), some dropped and
// some sent twice, as the internet does; --corrupt, some with a byte
// changed, as a bad link does that no checksum of its own catches.
//   gronak_relay LISTEN TARGET [--delay MS] [--jitter MS] [--drop PERCENT]
//                [--duplicate PERCENT] [--corrupt PERCENT] [--seed N]
// Prints "relay on PORT" once it listens (LISTEN 0: any free port); on
// SIGTERM or SIGINT, what it carried, and ends. SIGUSR1: for 3 s, nothing
// from the client goes on, as if it had hung.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stop = 0, hang = 0;
void on_signal(int) { stop = 1; }
void on_hang(int) { hang = 1; }

struct Shape {
  int delay_ms = 80, jitter_ms = 30, drop_percent = 5, duplicate_percent = 2, corrupt_percent = 0;
  unsigned seed = 1;
};

struct Pending {
  Clock::time_point at;
  int socket;
  sockaddr_in to;
  std::vector<unsigned char> bytes;
  unsigned long order;    // in its direction, as it came
  int direction;
  bool operator>(const Pending& o) const { return at > o.at; }
};

sockaddr_in local(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "gronak_relay: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

int udp_socket(int port) {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) fail("socket");
  const sockaddr_in a = local(port);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) fail("bind");
  return s;
}

int bound_port(int s) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

int number(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 0 || v > 65535) {
    std::fprintf(stderr, "gronak_relay: bad number '%s'\n", text);
    std::exit(2);
  }
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gronak_relay LISTEN TARGET [--delay MS] [--jitter MS] [--drop PERCENT] [--duplicate PERCENT] [--corrupt PERCENT] [--seed N]\n");
    return 2;
  }
  Shape shape;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const int v = number(argv[i + 1]);
    if (option == "--delay") shape.delay_ms = v;
    else if (option == "--jitter") shape.jitter_ms = v;
    else if (option == "--drop") shape.drop_percent = v;
    else if (option == "--duplicate") shape.duplicate_percent = v;
    else if (option == "--corrupt") shape.corrupt_percent = v;
    else if (option == "--seed") shape.seed = static_cast<unsigned>(v);
    else {
      std::fprintf(stderr, "gronak_relay: unknown option '%s'\n", option.c_str());
      return 2;
    }
  }
  std::signal(SIGTERM, on_signal);
  std::signal(SIGINT, on_signal);
  std::signal(SIGUSR1, on_hang);
  Clock::time_point hung_until{};

  // Clients reach `outer`; `inner` speaks to the target, which sees the
  // relay as its one client.
  const int outer = udp_socket(number(argv[1]));
  const int inner = udp_socket(0);
  const sockaddr_in target = local(number(argv[2]));
  std::printf("relay on %d\n", bound_port(outer));
  std::fflush(stdout);

  std::mt19937 random(shape.seed);
  auto percent = [&] { return static_cast<int>(random() % 100); };
  auto delay = [&] {
    const int ms = shape.delay_ms - shape.jitter_ms + static_cast<int>(random() % (2 * shape.jitter_ms + 1));
    return std::chrono::milliseconds(ms > 0 ? ms : 0);
  };

  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue;
  sockaddr_in client{};
  bool have_client = false;
  unsigned long carried = 0, dropped = 0, doubled = 0, overtaken = 0, strangers = 0, damaged = 0;
  unsigned long received[2] = {0, 0}, last_sent[2] = {0, 0};
  bool sent_any[2] = {false, false};
  std::vector<unsigned char> buffer(65536);

  while (!stop) {
    int timeout = -1;
    if (!queue.empty()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(queue.top().at - Clock::now()).count();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd fds[2] = {{outer, POLLIN, 0}, {inner, POLLIN, 0}};
    if (::poll(fds, 2, timeout) < 0 && errno != EINTR) fail("poll");
    if (hang) {
      hang = 0;
      hung_until = Clock::now() + std::chrono::seconds(3);
    }
    for (int d = 0; d < 2; ++d) {
      if (!(fds[d].revents & POLLIN)) continue;
      sockaddr_in from{};
      socklen_t n = sizeof from;
      const ssize_t got = ::recvfrom(fds[d].fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &n);
      if (got < 0) continue;
      if (d == 0) {
        // One client: the first to come. Anyone else is not on this line.
        if (!have_client) {
          client = from;
          have_client = true;
        } else if (from.sin_addr.s_addr != client.sin_addr.s_addr || from.sin_port != client.sin_port) {
          ++strangers;
          continue;
        }
      } else if (!have_client) {
        continue;
      }
      if (d == 0 && Clock::now() < hung_until) continue;
      ++carried;
      if (percent() < shape.drop_percent) {
        ++dropped;
        continue;
      }
      if (got > 0 && percent() < shape.corrupt_percent) {
        ++damaged;
        buffer[random() % static_cast<unsigned long>(got)] ^= static_cast<unsigned char>(1 + random() % 255);
      }
      const int copies = percent() < shape.duplicate_percent ? 2 : 1;
      doubled += copies - 1;
      const unsigned long order = received[d]++;
      for (int c = 0; c < copies; ++c)
        queue.push({Clock::now() + delay(), d == 0 ? inner : outer, d == 0 ? target : client,
                    {buffer.begin(), buffer.begin() + got}, order, d});
    }
    while (!queue.empty() && queue.top().at <= Clock::now()) {
      const Pending& p = queue.top();
      if (sent_any[p.direction] && p.order < last_sent[p.direction]) ++overtaken;
      if (!sent_any[p.direction] || p.order > last_sent[p.direction]) last_sent[p.direction] = p.order;
      sent_any[p.direction] = true;
      ::sendto(p.socket, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to);
      queue.pop();
    }
  }
  std::printf("relay carried %lu, dropped %lu, doubled %lu, reordered %lu, strangers %lu, damaged %lu\n", carried,
              dropped, doubled, overtaken, strangers, damaged);
  return 0;
}
