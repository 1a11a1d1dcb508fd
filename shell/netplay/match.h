// A network match: the game played on both sides at once, through the one
// session of every game, with the other player's keys coming from the link.
//
// Each side's game asks for keys in the order console/input.h gives; here
// each of those requests is a tick's. Player 1's poll begins a tick of its
// own (in a bout, the tick of the match loop); player 2's poll and both
// players' reads in that tick take that tick's presses. A blocking read (a
// menu, the level and bout screens, a prompt, the panic screen) polls both
// players tick after tick, a tick apart, taking only presses both sides
// have: the first tick with a press gives player 1's key, else player 2's,
// and the other's press of that tick is the next blocking read's. So every
// input is a tick's, and both sides read the same keys at the same points.
//
// A press of the other player's that has not come is guessed as none; when
// it comes and the guess was wrong, the session goes back to that tick's
// player-1 poll (Session::go_back, the mechanism of rewind), the game is
// played again from there unseen, with this side's presses as they were, and
// shows again at the point where the news came. What the game has settled
// (every press before it known) goes to the kept game and to --record.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "console/netplay/transport.h"
#include "shell/netplay/link.h"
#include "shell/netplay/observer.h"
#include "shell/session.h"

namespace netplay {

// Thrown out of the game when the link ends under it: the match stops where
// it stands. Derived from nothing, so no handler of the game takes it.
struct Over {};

// How long the link is left to itself at most in a wait: a packet is read,
// and a key pressed meanwhile sent, no later than this.
inline constexpr Duration slice = 4ms;

class Match {
 public:
  // `log`, if set, hears of each rollback as it happens.
  Match(console::Frontend& screen, console::net::Transport& transport, Config config,
        std::function<void(const std::string&)> log = {});
  ~Match();
  Match(const Match&) = delete;
  Match& operator=(const Match&) = delete;

  // The screen while the two sides meet, naming where this side is reached
  // (a host's addresses) or the host it reaches: true once they agree;
  // false when the player gives up (Esc) or the link ends (link().ending()).
  bool meet(const std::vector<std::string>& where);

  // What the session draws on, and what answers the game.
  console::Frontend& frontend();
  shell::Session::Source& source();
  // The session the match is played in, before it runs.
  void attach(shell::Session& session) { session_ = &session; }
  // The game has ended on both sides: everything is settled, and the other
  // side told.
  void game_over();
  // Shows the screen that says why the match ended early, until a key.
  void show_ending();

  Link& link() { return link_; }
  // Told what is settled, for the spectators; none by default.
  Observer* observer = nullptr;
  // The state both sides compare: the game's, whatever its language.
  static std::uint32_t state_sum();
  // 1 for the host, 2 for the guest.
  int me() const { return link_.role() == Role::host ? 1 : 2; }

 private:
  class Screen;
  class Input;
  // A place in the game: a tick, and the pauses since its first request.
  struct Point {
    Frame tick = 0;
    int sleeps = 0;
    auto operator<=>(const Point&) const = default;
  };
  static constexpr Frame ring = 256;

  void service();
  std::optional<Press> take_key();
  // Waits `left` at most, one slice, serving the link; `here` is where the
  // game stands, for a rollback to come back to.
  void wait_a_slice(Duration left, Point here);
  void sleep_for(Duration d, Point here);
  void check_rollback(Point here);
  [[noreturn]] void roll_back(Frame from, Point here);
  void end_silence();
  // The game begins tick t: a player-1 poll, or a blocking read's next tick
  // (`lockstep`: only once both sides' presses are there).
  void start(Frame t, bool lockstep);
  // Where tick t begins in the recording, its checksum, what is settled.
  [[gnu::noinline]] void note_tick(Frame t);
  void settle();
  Press press(int player, Frame t);
  bool poll(int player);
  int take_code(int player);
  int blocking_read();
  void show_lines(const std::vector<std::string>& rows);
  std::vector<std::string> meeting_rows(const std::vector<std::string>& where) const;
  std::optional<long> seconds_to_give_up() const;
  bool gave_up();

  console::Frontend& screen_;
  Link link_;
  std::function<void(const std::string&)> log_;
  Config config_;
  shell::Session* session_ = nullptr;
  std::unique_ptr<Screen> screen_side_;
  std::unique_ptr<Input> input_side_;

  Frame next_ = 0;     // the next tick the game begins
  Frame current_ = 0;  // the tick the game stands in
  int sleeps_ = 0;     // pauses since the current tick began
  std::array<shell::Session::Point, ring> marks_{};   // where each tick began in the recording
  std::array<std::uint32_t, ring> seeds_at_{};       // seeds taken before each tick
  std::uint32_t seeds_ = 0;
  Frame settled_ = 0;  // the ticks before this one are final
  // Presses of the current tick a poll found and no read took yet, and the
  // codes still to give of keys half read (an arrow's code after its 0).
  bool unread_[3] = {false, false, false};
  std::vector<std::pair<int, int>> codes_;  // code, player
  int last_player_ = 1;

  // Played again unseen, up to where the news came.
  bool silent_ = false;
  Point resume_;
  std::optional<Duration> resume_until_;  // the end of the pause the news came in
  std::optional<Duration> sleeping_until_;
  std::optional<Duration> beat_;  // the ticks' beat when the news came
  Duration last_status_{0};
  std::string status_;
  bool stalled_ = false;  // the status says the other side is waited for
};

}  // namespace netplay
