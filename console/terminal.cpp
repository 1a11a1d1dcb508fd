#define NCURSES_WIDECHAR 1
#include "console/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>

#include "console/terminal_keys.h"
#include "console/terminal_render.h"
#include "console/terminal_signals.h"

namespace console {
namespace {

constexpr short lcd_pair = 1;
// An LCD's dark pixels on its pale grey-green, as near as a palette gets.
constexpr short lcd_ink_256 = 236, lcd_paper_256 = 188;

std::string capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

bool same_picture(const Display& a, const Display& b) {
  if (a.showing_bitmap != b.showing_bitmap) return false;
  return a.showing_bitmap ? a.lcd == b.lcd : a.text == b.text;
}

}  // namespace

struct Terminal::Impl {
  SCREEN* screen = nullptr;
  termios original{};
  int wake_read = -1, wake_write = -1;
  bool utf8 = false;
  bool colour = false;
  std::optional<Display> shown;
  std::deque<Key> queued;
  std::string notice;
  std::chrono::steady_clock::time_point notice_until;

  ~Impl() {
    if (wake_read >= 0) ::close(wake_read);
    if (wake_write >= 0) ::close(wake_write);
  }

  void draw(bool whole) {
    if (!shown) return;
    werase(stdscr);
    for (const term::Piece& piece : term::window_pieces(*shown, utf8, {COLS, LINES}, notice)) {
      const bool lcd_colours = colour && piece.lcd;
      if (lcd_colours) wattr_on(stdscr, COLOR_PAIR(lcd_pair), nullptr);
      // The last cell of the window cannot move the cursor on: ncurses says
      // ERR there, with the cell written all the same.
      mvwaddstr(stdscr, piece.row, piece.column, piece.text.c_str());
      if (lcd_colours) wattr_off(stdscr, COLOR_PAIR(lcd_pair), nullptr);
    }
    if (whole) clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
  }

  // Milliseconds until the notice is due to go, or -1 with none.
  int notice_left_ms() const {
    if (notice.empty()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(notice_until - std::chrono::steady_clock::now());
    return std::max(0, static_cast<int>(left.count()));
  }

  // Resizes and resumes, reported by the signal handlers; the notice's end;
  // a signal that asks the program to end.
  void service() {
    if (const int sig = term::signals::take_ending()) throw Signalled{sig};
    if (!notice.empty() && notice_left_ms() == 0) {
      notice.clear();
      draw(false);
    }
    bool whole = false;
    if (term::signals::take_resized()) whole = true;
    if (term::signals::take_resumed()) whole = true;
    char drain[64];
    while (::read(wake_read, drain, sizeof drain) > 0) {
    }
    if (!whole) return;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resize_term(ws.ws_row, ws.ws_col);
    draw(true);
  }

  // The next key that ncurses has, without waiting; keys that stand for no
  // calculator key are read and dropped.
  std::optional<Key> poll_key() { return term::next_key(); }

  // Moves every key typed so far into the queue, up to max_waiting_keys: the
  // rest are read and dropped, as a full keyboard buffer drops them.
  void take_typed_keys() {
    while (const auto k = poll_key())
      if (queued.size() < max_waiting_keys) queued.push_back(*k);
  }

  // Sleeps until a key may be there, or a signal wants attention.
  void wait_for(bool keys, int timeout_ms) {
    pollfd fds[2] = {{wake_read, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    ::poll(fds, keys ? 2 : 1, timeout_ms);
  }
};

Terminal::Terminal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<Terminal> Terminal::open(std::string& error) {
  if (!isatty(STDIN_FILENO)) {
    error = "standard input is not a terminal";
    return nullptr;
  }
  if (!isatty(STDOUT_FILENO)) {
    error = "standard output is not a terminal";
    return nullptr;
  }
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0') {
    error = "TERM is not set";
    return nullptr;
  }
  std::setlocale(LC_ALL, "");
  auto impl = std::make_unique<Impl>();
  impl->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // Vet the terminal before ncurses takes it over, so that a failure leaves
  // nothing behind.
  int status = 0;
  if (setupterm(name, STDOUT_FILENO, &status) != OK) {
    error = status == -1 ? "no terminal database (terminfo) was found"
                         : std::string("the terminal '") + name + "' is not known";
    return nullptr;
  }
  if (capability("cup").empty()) {
    error = std::string("the terminal '") + name + "' cannot place the cursor";
    del_curterm(cur_term);
    return nullptr;
  }
  const std::string leave = capability("rmkx") + capability("sgr0") + capability("cnorm") + capability("rmcup");
  const std::string enter = capability("smcup") + capability("smkx") + capability("civis");
  del_curterm(cur_term);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  impl->wake_read = pipe_fds[0];
  impl->wake_write = pipe_fds[1];
  tcgetattr(STDIN_FILENO, &impl->original);
  term::signals::prepare(impl->original, leave.c_str(), impl->wake_write);
  // Ours first: ncurses then leaves SIGINT, SIGTSTP and SIGWINCH alone.
  term::signals::install();

  impl->screen = newterm(name, stdout, stdin);
  if (impl->screen == nullptr) {
    term::signals::uninstall();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &impl->original);
    error = std::string("the terminal '") + name + "' cannot be set up";
    return nullptr;
  }
  set_term(impl->screen);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  term::set_up_keyboard();
  leaveok(stdscr, TRUE);
  curs_set(0);

  const char* no_color = std::getenv("NO_COLOR");
  if ((no_color == nullptr || *no_color == '\0') && has_colors()) {
    start_color();
    use_default_colors();
    if (COLORS >= 256)
      init_pair(lcd_pair, lcd_ink_256, lcd_paper_256);
    else
      init_pair(lcd_pair, COLOR_BLACK, COLOR_WHITE);
    impl->colour = true;
  }

  termios game{};
  tcgetattr(STDIN_FILENO, &game);
  term::signals::set_game_modes(game, enter.c_str());
  term::signals::set_active(true);
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(term::signals::restore_if_active) == 0;
  return std::unique_ptr<Terminal>(new Terminal(std::move(impl)));
}

Terminal::~Terminal() {
  term::signals::set_active(false);
  endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &impl_->original);
  term::signals::uninstall();
  delscreen(impl_->screen);
}

void Terminal::present(const Display& display) {
  impl_->service();
  if (impl_->shown && same_picture(*impl_->shown, display)) return;
  impl_->shown = display;
  impl_->draw(false);
}

Key Terminal::read_key() {
  for (;;) {
    impl_->service();
    impl_->take_typed_keys();
    if (!impl_->queued.empty()) {
      const Key k = impl_->queued.front();
      impl_->queued.pop_front();
      return k;
    }
    impl_->wait_for(true, impl_->notice_left_ms());
  }
}

bool Terminal::key_waiting() {
  impl_->service();
  impl_->take_typed_keys();
  return !impl_->queued.empty();
}

void Terminal::sleep(Duration d) {
  const auto deadline = std::chrono::steady_clock::now() + d;
  for (;;) {
    impl_->service();
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= Duration::zero()) return;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    impl_->wait_for(false, static_cast<int>(ms));
  }
}

Duration Terminal::now() {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

std::int64_t Terminal::calendar_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

void Terminal::notice(const std::string& text) {
  constexpr auto shown_for = std::chrono::seconds(3);
  impl_->notice = text;
  impl_->notice_until = std::chrono::steady_clock::now() + shown_for;
  impl_->draw(false);
}

}  // namespace console
