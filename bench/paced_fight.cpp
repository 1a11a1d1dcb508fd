// A paced fight on the real terminal front end, inside a pseudo-terminal that
// this program opens for itself, with nobody at the keys: what it costs in CPU
// and how many bytes it writes to the terminal per tick, against the least
// that could show the same frames and against a full repaint every tick.
//
//   gronak_paced_fight LEVEL SECONDS
//
// Prints one line of "name value" pairs on standard error.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/keymap.h"
#include "console/terminal/terminal.h"
#include "console/terminal/terminal_render.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TimeUp {};

double cpu_seconds(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Bytes of an absolute cursor move to row r, column c (1-based): ESC [ r ; c H.
long long cup_bytes(int r, int c) {
  return 4 + static_cast<long long>(std::to_string(r).size() + std::to_string(c).size());
}

// The terminal rows of the framed text screen, split into cells (each one
// UTF-8 glyph).
std::vector<std::vector<std::string>> cells_of(const console::Display& d, bool utf8) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& line : console::term::framed_lines(d, console::term::Mode::text, utf8)) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < line.size();) {
      std::size_t n = 1;
      const auto b = static_cast<unsigned char>(line[i]);
      if (b >= 0xF0) n = 4;
      else if (b >= 0xE0) n = 3;
      else if (b >= 0xC0) n = 2;
      row.push_back(line.substr(i, n));
      i += n;
    }
    out.push_back(std::move(row));
  }
  return out;
}

// Between the real terminal and the game: counts ticks (one keyboard poll a
// tick), works out the least bytes that show each new frame, hands [EXE] to
// every blocking read and ends the run when its time is up.
class Meter : public console::Frontend {
 public:
  Meter(console::Terminal& t, bool utf8, Clock::time_point end) : t_(t), utf8_(utf8), end_(end) {}

  long long ticks = 0, frames = 0;
  long long least_bytes = 0, full_frame_bytes = 0;
  bool started = false;
  std::function<void()> on_start;

  void present(const console::Display& d) override {
    t_.present(d);
    if (d.showing_bitmap) return;
    auto cells = cells_of(d, utf8_);
    if (started && last_ && cells != *last_) {
      ++frames;
      // The least: every changed run of cells, each behind one cursor move.
      for (std::size_t r = 0; r < cells.size(); ++r) {
        const auto& now = cells[r];
        const auto& was = (*last_)[r];
        for (std::size_t c = 0; c < now.size();) {
          if (c < was.size() && now[c] == was[c]) {
            ++c;
            continue;
          }
          least_bytes += cup_bytes(static_cast<int>(r) + 1, static_cast<int>(c) + 1);
          for (; c < now.size() && !(c < was.size() && now[c] == was[c]); ++c) least_bytes += static_cast<long long>(now[c].size());
        }
      }
    }
    // A full repaint of the frame: every row behind one cursor move.
    full_frame_bytes = 0;
    for (std::size_t r = 0; r < cells.size(); ++r) {
      full_frame_bytes += cup_bytes(static_cast<int>(r) + 1, 1);
      for (const auto& g : cells[r]) full_frame_bytes += static_cast<long long>(g.size());
    }
    last_ = std::move(cells);
  }
  console::Key read_key() override { return {console::keycode::exe, false}; }
  bool key_waiting() override {
    if (!started) {
      started = true;
      if (on_start) on_start();
    }
    ++ticks;
    if (Clock::now() >= end_) throw TimeUp{};
    return false;
  }
  void sleep(console::Duration d) override { t_.sleep(d); }
  console::Duration now() override { return t_.now(); }
  std::int64_t calendar_seconds() override { return t_.calendar_seconds(); }

 private:
  console::Terminal& t_;
  bool utf8_;
  Clock::time_point end_;
  std::optional<std::vector<std::vector<std::string>>> last_;
};

}  // namespace

int main(int argc, char** argv) {
  const int level = argc > 1 ? std::atoi(argv[1]) : 1;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  if (level < 1 || level > 20 || seconds < 1) {
    std::fprintf(stderr, "usage: gronak_paced_fight LEVEL(1..20) SECONDS\n");
    return 2;
  }

  // The game's terminal: a pseudo-terminal of 80 x 24 whose other end a
  // thread reads and counts, as a terminal emulator would.
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 24;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    std::perror("openpty");
    return 1;
  }
  const int report = dup(STDERR_FILENO);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  dup2(slave, STDERR_FILENO);
  close(slave);
  if (!std::getenv("TERM")) setenv("TERM", "xterm-256color", 1);

  std::atomic<long long> bytes{0};
  std::atomic<bool> reading{true};
  // GRONAK_BENCH_DUMP=FILE keeps the raw bytes, to see what was written.
  FILE* dump = std::getenv("GRONAK_BENCH_DUMP") ? std::fopen(std::getenv("GRONAK_BENCH_DUMP"), "wb") : nullptr;
  std::thread reader([&] {
    char buf[4096];
    while (reading) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      bytes += n;
      if (dump) std::fwrite(buf, 1, static_cast<std::size_t>(n), dump);
    }
  });

  std::string error;
  auto terminal = console::Terminal::open(error);
  if (!terminal) {
    dprintf(report, "cannot open the terminal: %s\n", error.c_str());
    reading = false;
    reader.join();
    return 1;
  }
  const bool utf8 = true;  // framed_lines as the terminal draws them in a UTF-8 locale
  Meter meter(*terminal, utf8, Clock::now() + std::chrono::seconds(seconds) + std::chrono::milliseconds(500));
  long long bytes_at_start = 0;
  double cpu_at_start = 0, thread_cpu_at_start = 0;
  Clock::time_point wall_at_start;
  meter.on_start = [&] {
    // Let the reader take in what the screens before the bout wrote, so that
    // only the bout's bytes are counted.
    for (long long seen = -1; seen != bytes;) {
      seen = bytes;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    bytes_at_start = bytes;
    cpu_at_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    thread_cpu_at_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    wall_at_start = Clock::now();
  };

  fight::restore_program_start();
  console::install(meter, {});
  try {
    for (;;) {
      // A game at `level`, as if it had been reached and resumed; when the
      // idle player has lost it, the next one starts at `level` again.
      fight::level = level;
      fight::fight();
    }
  } catch (const TimeUp&) {
  }
  const double wall = std::chrono::duration<double>(Clock::now() - wall_at_start).count();
  const double cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_at_start;
  const double game_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - thread_cpu_at_start;
  // Let the last writes reach the reader before counting.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long long written = bytes - bytes_at_start;
  terminal.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  reading = false;
  reader.join();
  close(master);
  if (dump) std::fclose(dump);

  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  const double ticks = static_cast<double>(meter.ticks);
  dprintf(report,
          "level %d wall_s %.2f ticks %lld frames %lld game_cpu_s %.4f process_cpu_s %.4f "
          "cpu_percent %.3f bytes %lld bytes_per_tick %.2f least_per_tick %.2f repaint_per_tick %.2f "
          "ratio_to_least %.2f bytes_per_frame %.1f least_per_frame %.1f peak_rss_kib %ld\n",
          level, wall, meter.ticks, meter.frames, game_cpu, cpu, 100.0 * game_cpu / wall, written,
          written / ticks, static_cast<double>(meter.least_bytes) / ticks,
          static_cast<double>(meter.full_frame_bytes),
          meter.least_bytes ? static_cast<double>(written) / static_cast<double>(meter.least_bytes) : 0.0,
          meter.frames ? static_cast<double>(written) / static_cast<double>(meter.frames) : 0.0,
          meter.frames ? static_cast<double>(meter.least_bytes) / static_cast<double>(meter.frames) : 0.0,
          ru.ru_maxrss);
  return 0;
}
