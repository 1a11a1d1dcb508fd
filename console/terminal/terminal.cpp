#define NCURSES_WIDECHAR 1
#include "console/terminal/terminal.h"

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
#include <string>
#include <vector>

#include "console/keymap.h"
#include "console/terminal/terminal_keys.h"
#include "console/terminal/terminal_render.h"
#include "console/terminal/terminal_signals.h"

namespace console {
namespace {

constexpr short lcd_pair = 1;
// An LCD's dark pixels on its pale grey-green, as near as a palette gets.
constexpr short lcd_ink_256 = 236, lcd_paper_256 = 188;

void write_all(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// A capability's string, or null where the terminal has none.
const char* have(const char* s) { return s == nullptr || s == reinterpret_cast<const char*>(-1) ? nullptr : s; }

std::string capability(const char* name) {
  const char* s = have(tigetstr(name));
  return s ? s : "";
}

}  // namespace

struct Terminal::Impl {
  SCREEN* screen = nullptr;
  termios original{};
  int wake_read = -1, wake_write = -1;
  bool utf8 = false;
  bool colour = false;
  // With colours, the LCD's are ncurses' default pair (assume_default_colors),
  // so that an update inside the frame, nearly every update, switches no
  // colour on and back off. No pair can then name the terminal's own colours,
  // which the surroundings keep: those are written here, past ncurses, which
  // holds them for blanks it never has to change, each time they change.
  bool own_surroundings = false;
  std::vector<term::Piece> surroundings;  // as last written, frame pieces blanked
  int surroundings_width = -1, surroundings_height = -1;
  std::optional<Display> shown;
  int players = 1;  // the keys' table, and the legend's
  std::deque<Key> queued;
  std::string notice;
  std::chrono::steady_clock::time_point notice_until;
  std::string status;  // what a playback is doing, while it does
  std::string net_status;  // a network match's round trip, in that line otherwise
  term::Keys keys = term::Keys::game;
  bool session_keys = true;  // F2, F3 and F4 named in a game's legend
  // Where the frame was last drawn: rows and columns it covers.
  struct Area {
    int top = -1, left = -1, bottom = -1, right = -1;
    bool operator==(const Area&) const = default;
  } frame_area;

  ~Impl() {
    if (wake_read >= 0) ::close(wake_read);
    if (wake_write >= 0) ::close(wake_write);
  }

  void draw(bool whole) {
    if (!shown) return;
    werase(stdscr);
    std::vector<term::Piece> pieces =
        term::window_pieces(*shown, utf8, {COLS, LINES}, notice, status.empty() ? net_status : status,
                            keys == term::Keys::game && !session_keys ? term::Keys::calculator : keys, players);
    // The cells outside the frame are written past ncurses, which takes
    // them for the blanks it left there: where the frame moves or grows over
    // them (a picture after the text screen), it would skip the blanks of
    // the picture and leave the legend's letters in it. The whole screen is
    // drawn again then.
    Area area;
    for (const term::Piece& piece : pieces) {
      if (!piece.lcd) continue;
      if (area.top < 0) area = {piece.row, piece.column, piece.row, piece.column};
      area.bottom = piece.row;
      area.right = std::max(area.right, piece.column + term::cells_of(piece.text) - 1);
    }
    if (own_surroundings && !(area == frame_area)) whole = true;
    frame_area = area;
    for (const term::Piece& piece : pieces) {
      if (own_surroundings && !piece.lcd) continue;
      const bool lcd_colours = colour && !own_surroundings && piece.lcd;
      if (lcd_colours) wattr_on(stdscr, COLOR_PAIR(lcd_pair), nullptr);
      // The last cell of the window cannot move the cursor on: ncurses says
      // ERR there, with the cell written all the same.
      mvwaddstr(stdscr, piece.row, piece.column, piece.text.c_str());
      if (lcd_colours) wattr_off(stdscr, COLOR_PAIR(lcd_pair), nullptr);
    }
    if (whole) clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    if (own_surroundings) write_surroundings(std::move(pieces), whole);
  }

  // Every cell outside the frame, in the terminal's colours: blanks and the
  // pieces that are not the LCD's. Written only when they, or the frame's
  // place, changed (ncurses may then have blanked them in the LCD's colours),
  // between a saved and a restored cursor, so that ncurses finds the cursor
  // and the colours as it left them.
  void write_surroundings(std::vector<term::Piece> pieces, bool whole) {
    for (term::Piece& piece : pieces)
      if (piece.lcd) piece.text.assign(static_cast<std::size_t>(term::cells_of(piece.text)), '\0');
    if (!whole && COLS == surroundings_width && LINES == surroundings_height && pieces == surroundings) return;
    std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(LINES),
                                                std::vector<std::string>(static_cast<std::size_t>(COLS), " "));
    for (const term::Piece& piece : pieces) {
      int x = piece.column;
      for (std::size_t i = 0; i < piece.text.size() && x < COLS; ++x) {
        // A frame cell is ncurses' (empty here); a UTF-8 glyph is one cell.
        std::size_t n = 1;
        if (piece.lcd) {
          cells[piece.row][x].clear();
        } else {
          while (i + n < piece.text.size() && (static_cast<unsigned char>(piece.text[i + n]) & 0xC0) == 0x80) ++n;
          cells[piece.row][x] = piece.text.substr(i, n);
        }
        i += n;
      }
    }
    // Blanks are erased, as a cleared screen has them, where the terminal
    // can: to the end of the line, or a run of them; else written. Where
    // writing the last cell would scroll the screen, it is left alone.
    const bool last_cell_scrolls = auto_right_margin && !eat_newline_glitch;
    const char* to_end = have(clr_eol);
    const char* erase_run = have(erase_chars);
    std::string out = std::string(save_cursor) + orig_pair;
    for (int y = 0; y < LINES; ++y) {
      for (int x = 0; x < COLS;) {
        if (cells[y][x].empty()) {
          ++x;
          continue;
        }
        out += tiparm(cursor_address, y, x);
        while (x < COLS && !cells[y][x].empty()) {
          int blanks = 0;
          while (x + blanks < COLS && cells[y][x + blanks] == " ") ++blanks;
          if (blanks > 0 && x + blanks == COLS && to_end) {
            out += to_end;
            x = COLS;
          } else if (blanks > 0 && (x + blanks == COLS || cells[y][x + blanks].empty()) && erase_run) {
            out += tiparm(erase_run, blanks);
            x += blanks;
          } else {
            if (!(last_cell_scrolls && y == LINES - 1 && x == COLS - 1)) out += cells[y][x];
            ++x;
          }
        }
      }
    }
    out += restore_cursor;
    write_all(out);
    surroundings = std::move(pieces);
    surroundings_width = COLS;
    surroundings_height = LINES;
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
  std::optional<Key> poll_key() { return term::next_key(players); }

  // Moves every key typed so far into the queue, up to max_waiting_keys of
  // each player's: the rest are read and dropped, as a full keyboard buffer
  // drops them; but not the session's own keys (see room_for).
  void take_typed_keys() {
    while (const auto k = poll_key())
      if (room_for(queued, *k)) queued.push_back(*k);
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
    const short ink = COLORS >= 256 ? lcd_ink_256 : COLOR_BLACK;
    const short paper = COLORS >= 256 ? lcd_paper_256 : COLOR_WHITE;
    impl->own_surroundings =
        have(save_cursor) && have(restore_cursor) && have(orig_pair) && have(cursor_address);
    if (impl->own_surroundings) {
      assume_default_colors(ink, paper);
    } else {
      use_default_colors();
      init_pair(lcd_pair, ink, paper);
    }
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

void Terminal::players(int count) {
  if (count == impl_->players) return;
  impl_->players = count;
  impl_->draw(false);
}

void Terminal::playback_state(const PlaybackState& state) {
  impl_->status = state.active ? state.text : std::string();
  impl_->keys = state.active ? term::Keys::playback : term::Keys::game;
  impl_->draw(false);
}

void Terminal::notice(const std::string& text) {
  constexpr auto shown_for = std::chrono::seconds(3);
  impl_->notice = text;
  impl_->notice_until = std::chrono::steady_clock::now() + shown_for;
  impl_->draw(false);
}

void Terminal::session_keys(bool work) {
  if (work == impl_->session_keys) return;
  impl_->session_keys = work;
  impl_->draw(false);
}

void Terminal::status(const std::string& text) {
  if (text == impl_->net_status) return;
  impl_->net_status = text;
  impl_->draw(false);
}

}  // namespace console
