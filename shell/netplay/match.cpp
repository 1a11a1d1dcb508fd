#include "shell/netplay/match.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "console/language/catalogue.h"
#include "console/console.h"
#include "console/keymap.h"
#include "shell/netplay/texts.h"
#include "shell/trace.h"

namespace netplay {
namespace {

using console::tr;

// How often the line beside the screen says the round trip again.
constexpr Duration status_every = 1s;
// How long a side whose game has ended waits for the other to have all its
// presses, so that the other's game can end too.
constexpr Duration linger_for = 2s;
// The meeting screen's pace: a key or a packet is answered within this.
constexpr Duration meeting_step = 20ms;


}  // namespace

// --------------------------------------------------------- what the game sees

// The front end the session draws on: the player's own, silent while the
// game is played again, and pausing by slices in which the link is served.
class Match::Screen : public console::Frontend {
 public:
  explicit Screen(Match& m) : m_(m) {}
  void present(const console::Display& d) override {
    if (!m_.silent_) m_.screen_.present(d);
  }
  console::Key read_key() override { return m_.screen_.read_key(); }
  bool key_waiting() override { return m_.screen_.key_waiting(); }
  void sleep(Duration d) override {
    ++m_.sleeps_;
    const Point here{m_.current_, m_.sleeps_};
    if (!m_.silent_) return m_.sleep_for(d, here);
    if (here < m_.resume_) return;
    // Back where the news came: the rest of that pause, on the beat it had.
    const std::optional<Duration> until = m_.resume_until_;
    m_.end_silence();
    if (until && *until > m_.screen_.now()) m_.sleep_for(*until - m_.screen_.now(), here);
  }
  Duration now() override { return m_.screen_.now(); }
  std::int64_t calendar_seconds() override { return m_.screen_.calendar_seconds(); }
  void notice(const std::string& text) override { m_.screen_.notice(text); }
  void progress(long key, long keys) override { m_.screen_.progress(key, keys); }
  // Each side plays its own fighter with the keys of a game against the
  // computer, whichever player it is.
  void players(int) override { m_.screen_.players(1); }
  void status(const std::string& text) override { m_.screen_.status(text); }
  // The match reads this side's keys itself, in its own slices: the session
  // has none to take in a pause.
  bool keys_arrive_in_pauses() const override { return false; }

 private:
  Match& m_;
};

// Both players' keys, as the game asks for them.
class Match::Input : public shell::Session::Source {
 public:
  explicit Input(Match& m) : m_(m) {}
  bool versus() override { return true; }
  bool key_waiting() override {
    m_.start(m_.next_, false);
    return m_.poll(1);
  }
  bool key_waiting_2() override { return m_.poll(2); }
  int read_raw_of(int player) override { return m_.take_code(player); }
  int read_raw() override { return m_.blocking_read(); }
  std::uint32_t seed() override { return m_.link_.terms().seed + m_.seeds_++; }
  int last_player() const override { return m_.last_player_; }

 private:
  Match& m_;
};

Match::Match(console::Frontend& screen, console::net::Transport& transport, Config config,
             std::function<void(const std::string&)> log)
    : screen_(screen),
      link_(transport, config, screen.now()),
      log_(std::move(log)),
      config_(std::move(config)),
      screen_side_(std::make_unique<Screen>(*this)),
      input_side_(std::make_unique<Input>(*this)) {
  // Rewind and loading are one side's, not a match's (take_key drops them).
  screen_.session_keys(false);
}

Match::~Match() {
  screen_.status({});
  screen_.session_keys(true);
}

console::Frontend& Match::frontend() { return *screen_side_; }
shell::Session::Source& Match::source() { return *input_side_; }

// ----------------------------------------------------------------- meeting

void Match::show_lines(const std::vector<std::string>& rows) {
  console::Display d;
  for (std::size_t y = 0; y < rows.size() && y < console::rows; ++y) {
    // Trailing blanks are not written: a last cell of the last row would
    // scroll the screen.
    std::string_view row(rows[y]);
    row = row.substr(0, std::min<std::size_t>(console::columns, row.find_last_not_of(' ') + 1));
    d.text.move_to(1, static_cast<int>(y) + 1);
    for (const char c : row) d.text.put(static_cast<unsigned char>(c));
  }
  // The cursor, never shown, where no language's words would leave it.
  d.text.move_to(1, 1);
  screen_.present(d);
}

// The meeting screen: its title, what this side waits for, where it is
// reached (or what it reaches), and how to give up.
std::vector<std::string> Match::meeting_rows(const std::vector<std::string>& where) const {
  std::vector<std::string> rows = {tr(texts::meeting_title), ""};
  if (link_.state() == Link::State::greeting) {
    rows.emplace_back(tr(texts::greeting));
  } else if (link_.role() == Role::host) {
    for (const char* line : where.empty() ? texts::waiting_here : texts::waiting) rows.emplace_back(tr(line));
  } else if (where.empty()) {
    for (const char* line : texts::reaching_here) rows.emplace_back(tr(line));
  } else {
    rows.emplace_back(tr(texts::reaching));
  }
  for (const std::string& w : where)
    if (rows.size() < console::rows - 1) rows.push_back(" " + w);
  if (const auto left = seconds_to_give_up(); left && rows.size() < console::rows - 2) {
    rows.emplace_back();
    rows.push_back(texts::fill(tr(texts::giving_up_in), {std::to_string(*left)}));
  }
  rows.resize(console::rows - 1);
  rows.emplace_back(tr(texts::give_up));
  return rows;
}

// A guest that gives up by itself: the seconds left, rounded up.
std::optional<long> Match::seconds_to_give_up() const {
  const auto left = link_.reach_left();
  if (!left) return std::nullopt;
  return std::max<long>(0, std::chrono::ceil<std::chrono::seconds>(*left).count());
}

bool Match::meet(const std::vector<std::string>& where) {
  std::string refused;
  std::optional<long> counted;
  for (Link::State shown = Link::State::ended;;) {
    link_.service(screen_.now());
    const Link::State state = link_.state();
    if (state == Link::State::playing) return true;
    if (state == Link::State::ended) return false;
    if (link_.refused_version() != refused) {
      refused = link_.refused_version();
      screen_.notice(console::fill(tr(texts::turned_away), {refused, config_.version}));
    }
    if (state != shown || seconds_to_give_up() != counted) {
      shown = state;
      counted = seconds_to_give_up();
      show_lines(meeting_rows(where));
    }
    if (gave_up()) {
      link_.leave();
      return false;
    }
    screen_.sleep(meeting_step);
  }
}

// Esc on the meeting screen; every other key is dropped.
bool Match::gave_up() {
  while (screen_.key_waiting()) {
    const console::Key k = screen_.read_key();
    if (!k.extended && k.command == console::Command::none && k.code == console::keycode::esc) return true;
  }
  return false;
}

// ---------------------------------------------------------------- the link

void Match::service() {
  const Duration now = screen_.now();
  link_.service(now);
  // States that differ end the match at once; a link that ended otherwise
  // leaves the presses already come to be played, up to the first that did
  // not come (start).
  if (link_.state() == Link::State::ended && link_.ending().kind == Ending::desync) throw Over{};
  // A stall of the other side is said at once, and counted each second.
  const auto quiet = std::chrono::floor<std::chrono::seconds>(link_.quiet());
  const bool stalled = link_.state() == Link::State::playing && quiet >= stall_after;
  if (stalled || stalled_ || now - last_status_ >= status_every || status_.empty()) {
    last_status_ = now;
    stalled_ = stalled;
    const auto rtt = link_.round_trip();
    const int delay = link_.terms().input_delay;
    const std::string ms = rtt ? std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*rtt).count()) : "";
    const bool relayed = link_.relayed();
    std::string text = stalled ? console::fill(tr(texts::status_waiting), {std::to_string(quiet.count())})
                       : rtt   ? console::fill(tr(relayed ? texts::status_relayed : texts::status), {ms, std::to_string(delay)})
                               : console::fill(tr(relayed ? texts::status_no_ping_relayed : texts::status_no_ping),
                                               {std::to_string(delay)});
    if (text != status_) {
      status_ = text;
      screen_.status(status_);
    }
  }
}

std::optional<Press> Match::take_key() {
  while (screen_.key_waiting()) {
    const console::Key k = screen_.read_key();
    if (k.command != console::Command::none) continue;  // rewind and loading are one side's, not a match's
    return Press{k.extended ? Press::extended : Press::plain, static_cast<std::uint8_t>(k.code)};
  }
  return std::nullopt;
}

void Match::wait_a_slice(Duration left, Point here) {
  screen_.sleep(std::min(left, slice));
  service();
  if (link_.room_between())
    if (const std::optional<Press> key = take_key()) link_.between(*key);
  check_rollback(here);
}

void Match::sleep_for(Duration d, Point here) {
  const Duration until = screen_.now() + d;
  sleeping_until_ = until;
  for (Duration now = screen_.now(); now < until; now = screen_.now()) wait_a_slice(until - now, here);
  sleeping_until_.reset();
}

void Match::check_rollback(Point here) {
  if (const auto from = link_.rollback_from()) roll_back(*from, here);
}

void Match::roll_back(Frame from, Point here) {
  resume_ = here;
  resume_until_ = sleeping_until_;
  sleeping_until_.reset();
  beat_ = console::tick_deadline();
  if (log_) log_(texts::fill("rollback to tick %u from tick %u", {std::to_string(from), std::to_string(link_.begun() - 1)}));
  link_.rolled_back();
  next_ = from;
  // Played again, the game stands in the tick before `from` until it polls
  // for `from`: its pauses there are not yet the point the news came at.
  current_ = from > 0 ? from - 1 : 0;
  sleeps_ = 0;
  seeds_ = seeds_at_[from % ring];
  codes_.clear();
  silent_ = true;
  session_->go_back(marks_[from % ring]);
}

void Match::end_silence() {
  silent_ = false;
  console::set_tick_deadline(beat_);
  screen_.present(console::display());
}

// --------------------------------------------------------------- the ticks

void Match::start(Frame t, bool lockstep) {
  if (silent_ && Point{t, 0} >= resume_) end_silence();
  if (!silent_ && t >= link_.begun()) {
    service();
    check_rollback({t, 0});
    // The other side is gone: what it sent is played, and no more. (It may
    // have left once its own game was over, with this one still to end.)
    if (link_.state() == Link::State::ended && !link_.confirmed(t)) throw Over{};
    while (!link_.can_begin(t)) {
      if (link_.state() == Link::State::ended) throw Over{};
      wait_a_slice(slice, {t, 0});
    }
    if (!lockstep) {
      if (const Duration hold = link_.hold(); hold > Duration::zero()) {
        // The game's ticks keep to a beat of their own (console::tick_wait):
        // the beat moves with the hold, or the next tick's wait takes it back.
        if (const auto beat = console::tick_deadline()) console::set_tick_deadline(*beat + hold);
        sleep_for(hold, {t, 0});
      }
    }
    link_.begin(t, link_.room_for_key(t) ? take_key() : std::nullopt);
  }
  note_tick(t);
  if (!lockstep) return;
  // Only presses both sides have.
  while (!link_.confirmed(t)) {
    if (silent_) end_silence();
    if (link_.state() == Link::State::ended) throw Over{};
    wait_a_slice(slice, {t, 0});
  }
}

void Match::note_tick(Frame t) {
  marks_[t % ring] = session_->point();
  seeds_at_[t % ring] = seeds_;
  if (t % checksum_every == 0) {
    const std::uint32_t sum = state_sum();
    link_.checksum(t, sum);
    if (observer) observer->compared(t, marks_[t % ring], sum);
  }
  current_ = t;
  sleeps_ = 0;
  next_ = t + 1;
  unread_[1] = unread_[2] = false;
  codes_.clear();
  if (!silent_) settle();
}

void Match::settle() {
  const std::optional<Frame> wrong = link_.rollback_from();
  while (settled_ < current_ && link_.confirmed(settled_) && !(wrong && *wrong <= settled_)) ++settled_;
  session_->settle(marks_[settled_ % ring]);
  if (observer) observer->settled(*session_, marks_[settled_ % ring]);
}

Press Match::press(int player, Frame t) { return player == me() ? link_.local(t) : link_.remote(t); }

bool Match::poll(int player) {
  unread_[player] = press(player, current_).kind != Press::none;
  return unread_[player];
}

int Match::take_code(int player) {
  for (auto it = codes_.begin(); it != codes_.end(); ++it) {
    if (it->second != player) continue;
    const int code = it->first;
    codes_.erase(it);
    last_player_ = player;
    return code;
  }
  const Press p = press(player, current_);
  unread_[player] = false;
  last_player_ = player;
  if (p.kind == Press::extended) codes_.emplace_back(p.code, player);
  return p.kind == Press::extended ? 0 : p.code;
}

int Match::blocking_read() {
  for (;;) {
    if (!codes_.empty()) {
      const auto [code, player] = codes_.front();
      codes_.erase(codes_.begin());
      last_player_ = player;
      return code;
    }
    for (const int player : {1, 2})
      if (unread_[player]) return take_code(player);
    const Frame t = next_;
    start(t, true);
    const bool first = poll(1), second = poll(2);
    const bool any = first || second;
    // Nothing in this tick: the next, a tick later.
    if (!any && !silent_) sleep_for(config_.tick, {t, 0});
  }
}

std::uint32_t Match::state_sum() {
  // The state both games must agree on: every field the trace shows, where
  // the random generator stands, the cursor and the picture shown. Not the
  // screen's text, which each side shows in its own player's language.
  const console::Display& d = console::display();
  std::string state = shell::trace_state();
  state += std::to_string(console::random_state()) + " " + std::to_string(d.text.cursor_x()) + " " +
           std::to_string(d.text.cursor_y()) + (d.showing_bitmap ? " lcd" : " text");
  if (d.showing_bitmap) state.append(d.lcd.bytes().begin(), d.lcd.bytes().end());
  std::uint32_t h = 2166136261u;
  for (const unsigned char c : state) h = (h ^ c) * 16777619u;
  return h;
}

// ------------------------------------------------------------------ the end

void Match::game_over() {
  session_->finish();
  session_->settle(session_->point());
  if (observer) observer->settled(*session_, session_->point());
  // The other side may still lack some of this side's presses to end its
  // game: they go again until it has them all, or leaves.
  const Duration until = screen_.now() + linger_for;
  while (link_.state() == Link::State::playing && !link_.all_delivered() && screen_.now() < until) {
    link_.service(screen_.now());
    screen_.sleep(slice);
  }
  link_.leave();
}

void Match::show_ending() {
  const Ending& e = link_.ending();
  const auto* said = e.kind == Ending::desync ? texts::desync : e.kind == Ending::left_there ? texts::gone : texts::lost;
  // A screen of its own, as the meeting's: nothing of the bout or menu it
  // ends stays under it.
  std::vector<std::string> rows = {tr(texts::meeting_title), ""};
  for (int i = 0; i < 4; ++i) rows.emplace_back(tr(said[i]));
  rows.emplace_back("");
  rows.emplace_back(tr(texts::any_key));
  screen_.status({});
  show_lines(rows);
  screen_.read_key();
}

}  // namespace netplay
