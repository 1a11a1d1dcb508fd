#include "console/console.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "console/pacing.h"

namespace console {
namespace {

struct State {
  Frontend* frontend = nullptr;
  Settings settings;
  std::optional<LiveInput> live;
  Input* input = nullptr;
  Display display;
  std::uint32_t random_state = 1;
  std::optional<Duration> tick_deadline;
};

State& state() {
  static State s;
  return s;
}

Frontend& fe() {
  assert(state().frontend && "console::install must run first");
  return *state().frontend;
}

Duration scaled(std::chrono::nanoseconds unit, long long count) {
  const long long ns = unit.count() * count / 100 * state().settings.speed_percent;
  return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(ns));
}

// Shows the screen, then waits; every pause of the game comes through here.
void pause_for(Duration d) {
  fe().present(state().display);
  fe().sleep(d);
}

void write_byte(unsigned char c) {
  state().display.showing_bitmap = false;
  state().display.text.put(c);
}

void write_text(const char* st) {
  for (; *st; ++st) write_byte(static_cast<unsigned char>(*st));
}

void write_string(const std::string& s) {
  for (unsigned char c : s) write_byte(c);
}

}  // namespace

bool LiveInput::waiting(int player) {
  if (second_) return second_->player == player;
  // Against the computer every key is player 1's: the front end's is taken
  // only when it is read.
  if (!versus_) return player == 1 && frontend_.key_waiting();
  for (const Key& k : taken_)
    if (k.player == player) return true;
  // A key of the other player's comes first: it waits for that player's
  // poll, up to a buffer's worth of theirs (the rest are dropped, as the
  // front end drops them), so that one player's flood never hides the
  // other's key behind it.
  while (frontend_.key_waiting()) {
    const Key k = frontend_.read_key();
    if (k.player == player) {
      taken_.push_back(k);
      return true;
    }
    if (room_for(taken_, k)) taken_.push_back(k);
  }
  return false;
}

int LiveInput::take(int player) {
  if (second_ && (player == 0 || second_->player == player)) {
    const int code = second_->code;
    second_.reset();
    return code;
  }
  Key k;
  const auto mine = std::find_if(taken_.begin(), taken_.end(),
                                 [&](const Key& t) { return player == 0 || t.player == player; });
  if (mine != taken_.end()) {
    k = *mine;
    taken_.erase(mine);
  } else {
    // Only a blocking read comes here: wait for a key of `player`, keeping
    // the other's for their own poll.
    for (k = frontend_.read_key(); player != 0 && k.player != player; k = frontend_.read_key())
      if (room_for(taken_, k)) taken_.push_back(k);
  }
  last_player_ = k.player;
  if (!k.extended) return k.code;
  second_ = k;
  return 0;
}

std::uint32_t LiveInput::seed() {
  if (next_seed_) return (*next_seed_)++;
  return static_cast<std::uint32_t>(frontend_.calendar_seconds());
}

void install(Frontend& frontend, const Settings& settings, Input* input) {
  State& s = state();
  s.frontend = &frontend;
  s.settings = settings;
  s.live.emplace(frontend, settings.seed, settings.versus);
  s.input = input ? input : &*s.live;
  s.display = Display{};
  s.random_state = 1;
  s.tick_deadline.reset();
}

void set_input(Input& input) { state().input = &input; }
Frontend& frontend() { return fe(); }
const Display& display() { return state().display; }
const Settings& settings() { return state().settings; }

void set_speed(int percent) {
  state().settings.speed_percent = percent;
  state().tick_deadline.reset();
}

void gotoxy(int x, int y) { state().display.text.move_to(x, y); }

void locate(int x, int y, const char* st) {
  gotoxy(x, y);
  write_text(st);
}

void putch(int code) { write_byte(static_cast<unsigned char>(code)); }

void cls() {
  Display& d = state().display;
  d.text.clear();
  d.lcd.clear();
  d.showing_bitmap = false;
}

void clear_round() {
  for (int y = 3; y <= 6; ++y) locate(1, y, "                     ");
}

namespace detail {

void print_formatted(const char* format, const Arg* args, int count) {
  int next = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      write_byte(static_cast<unsigned char>(*p));
      continue;
    }
    const char* start = p++;
    bool left = false, zero = false;
    for (; *p == '-' || *p == '0'; ++p) (*p == '-' ? left : zero) = true;
    int width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + (*p - '0');
    const char conv = *p;
    if (conv == '%') {
      write_byte('%');
      continue;
    }
    if (conv != 'i' && conv != 'd' && conv != 'u' && conv != 'c' && conv != 's') {
      // Not a conversion we know: print it as it stands.
      if (!conv) --p;
      for (const char* q = start; q <= p; ++q) write_byte(static_cast<unsigned char>(*q));
      continue;
    }
    if (next >= count) continue;  // a missing argument prints nothing
    const Arg& a = args[next++];
    std::string body;
    if (conv == 's')
      body = a.kind == Arg::Str ? (a.s ? a.s : "(null)") : std::to_string(a.i);
    else if (conv == 'c')
      body = std::string(1, static_cast<char>(a.kind == Arg::Int ? a.i : 0));
    else if (a.kind == Arg::Str)
      body = a.s ? a.s : "(null)";
    else
      body = std::to_string(a.i);
    const int pad = width - static_cast<int>(body.size());
    if (pad > 0) {
      if (left)
        body.append(static_cast<std::size_t>(pad), ' ');
      else if (zero && conv != 's' && conv != 'c') {
        const std::size_t at = (!body.empty() && body[0] == '-') ? 1 : 0;
        body.insert(at, static_cast<std::size_t>(pad), '0');
      } else
        body.insert(0, static_cast<std::size_t>(pad), ' ');
    }
    write_string(body);
  }
}

}  // namespace detail

void init_graph() {
  cls();
  state().display.showing_bitmap = true;
}

void disp_bmp(const unsigned char* BmpTab, unsigned char /*page*/, int temp) {
  if (temp <= 0) return;  // no copy: the screen stays as it was
  Display& d = state().display;
  d.lcd.copy_from(BmpTab);
  d.showing_bitmap = true;
  pause_for(scaled(pacing::bitmap_copy, temp));
}

int kbhit() { return state().input->key_waiting() ? 1 : 0; }

int kbhit(int player) {
  Input& in = *state().input;
  return (player == 2 ? in.key_waiting_2() : in.key_waiting()) ? 1 : 0;
}

int getch() {
  fe().present(state().display);
  return state().input->read_raw();
}

int getch(int player) {
  fe().present(state().display);
  return state().input->read_raw_of(player);
}

int waitkey(int player) {
  const int c = getch(player);
  return c == 0 ? getch(player) : c;
}

bool versus() { return state().input->versus(); }

int getche() {
  const int c = getch();
  write_byte(static_cast<unsigned char>(c));
  return c;
}

int waitkey() {
  const int c = getch();
  return c == 0 ? getch() : c;
}

int random(int __num) {
  std::uint32_t& s = state().random_state;
  s = s * 1103515245u + 12345u;
  const std::int64_t r = (s >> 16) & 0x7FFF;
  // (r * n) / 32768, truncated; 64 bits so that no n can overflow.
  return static_cast<int>(r * __num / 32768);
}

void randomize() { state().random_state = state().input->seed(); }
std::uint32_t random_state() { return state().random_state; }

void delay(int turns) {
  if (turns <= 0) return;
  pause_for(scaled(pacing::loop_turn, turns));
}

void delay(unsigned turns) {
  if (turns == 0) return;
  pause_for(scaled(pacing::loop_turn, turns));
}

void wait_writes(int writes) {
  if (writes <= 0) return;
  pause_for(scaled(pacing::blank_write, writes));
}

std::optional<Duration> tick_deadline() { return state().tick_deadline; }
void set_tick_deadline(std::optional<Duration> deadline) { state().tick_deadline = deadline; }

void tick_wait(bool quiet) {
  State& s = state();
  const Duration now = fe().now();
  const Duration tick = scaled(pacing::tick, 1);
  // Deadlines follow one another so sleeps do not drift; a tick that ran late
  // (a strike's pause, a suspended terminal) starts the count afresh.
  Duration deadline = s.tick_deadline ? *s.tick_deadline + tick : now + tick;
  if (deadline < now) deadline = now;
  s.tick_deadline = deadline;
  if (quiet && tick == Duration::zero()) {
    fe().present(s.display);
    return fe().idle_tick(std::chrono::duration_cast<Duration>(pacing::tick));
  }
  pause_for(deadline - now);
}

}  // namespace console
