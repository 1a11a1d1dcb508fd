#include "shell/session.h"

#include <algorithm>

#include "console/catalogue.h"
#include "console/keymap.h"
#include "fight/tuning.h"
#include "shell/shell.h"

namespace shell {
namespace {

namespace replay = console::replay;
using console::Command;
using console::Key;

Session* running = nullptr;

// A playback's pace: from an eighth to sixteen times.
constexpr int slowest_pace = -3, fastest_pace = 4;
constexpr const char* pace_names[] = {"0.125x", "0.25x", "0.5x", "1x", "2x", "4x", "8x", "16x"};

// What the player is told, in the player's language (console::tr).
struct Notice {
  static constexpr const char* saved = M_("Sauvegarde faite");
  static constexpr const char* loaded = M_("Sauvegarde reprise");
  static constexpr const char* nothing_saved = M_("Aucune sauvegarde");
  static constexpr const char* not_saved = M_("Sauvegarde impossible");
  static constexpr const char* bad_save = M_("La sauvegarde ne se rejoue pas");
  static constexpr const char* paused = M_("Pause");
  static constexpr const char* playing = M_("Lecture");
  static constexpr const char* yours = M_("A toi de jouer");
  static constexpr const char* at_end = M_("Fin : t pour jouer, q pour sortir");
  static constexpr const char* pace = M_("Vitesse %s");
  static constexpr const char* played_back = M_("%s rejoué jusqu'au bout : à toi de jouer");
  static constexpr const char* game_over = M_("La partie a reprendre est finie : nouvelle partie");
  static constexpr const char* kept_bad = M_("La partie gardee ne se rejoue pas (ligne %s) : nouvelle partie");
  static constexpr const char* kept_aside =
      M_("La partie gardee ne se rejoue pas (ligne %s) : mise de cote dans %s, nouvelle partie");
  static constexpr const char* recording_bad =
      M_("L'enregistrement a reprendre ne se rejoue pas (ligne %s) : nouvelle partie");
};

void tell(console::Frontend& screen, const char* notice) { screen.notice(console::tr(notice)); }

}  // namespace

class Session::Events : public console::Input {
 public:
  explicit Events(Session& s) : s_(s) {}
  bool key_waiting() override { return s_.raw_waiting(); }
  int read_raw() override { return s_.read_raw(); }
  std::uint32_t seed() override { return s_.seed(); }

 private:
  Session& s_;
};

Session::Session(console::Frontend& screen, Options options)
    : Viewer(screen), options_(std::move(options)), events_input_(std::make_unique<Events>(*this)) {}

Session::~Session() {
  if (running == this) running = nullptr;
}

Session* Session::current() { return running; }

void Session::game_ended() {
  Session* s = running;
  if (!s || s->mode_ != Mode::live) return;
  s->keeping_ = false;
  if (s->live_now_ && s->options_.store && s->owns_kept_) s->options_.store->forget();
}

void Session::continue_from(std::vector<Event> events, bool kept) {
  owns_kept_ = kept;
  events_ = std::move(events);
  mode_ = Mode::live;
  visible_from_ = events_.size();
  continuing_ = !events_.empty();
  sinks_stale_ = !events_.empty();
}

void Session::watch(std::vector<Event> events) {
  events_ = std::move(events);
  starts_ = replay::key_starts(events_);
  mode_ = Mode::watching;
  visible_from_ = 0;
}

// ------------------------------------------------------------------ running

Session::Result Session::run() {
  running = this;
  for (;;) {
    fight::restore_program_start();
    player_.emplace(events_);
    player_->viewer = this;
    player_->step_limit = options_.step_limit;
    player_->key_beat = options_.key_beat * pace_speed() / 100;
    console::Settings settings = options_.settings;
    if (settings.seed) {
      // The seeds the recording holds were taken already: the next is new.
      settings.seed = *settings.seed + static_cast<std::uint32_t>(std::count_if(
                                           events_.begin(), events_.end(),
                                           [](const Event& e) { return e.kind == Event::Seed; }));
    }
    live_.emplace(*this, settings.seed);
    held_.reset();
    live_now_ = false;
    keeping_ = false;  // until a bout begins
    paused_ = false;
    silent_ = visible_from_ > 0;
    settings.speed_percent = silent_ ? 0 : pace_speed();
    console::install(*this, settings, events_input_.get());
    if (!silent_ && pause_when_visible_) {
      pause_when_visible_ = false;
      paused_ = true;
    }
    try {
      shell::main();
      if (mode_ == Mode::live && !live_now_) {
        if (!player_->done()) throw replay::OutOfSync{player_->next_line()};
        // A recording of a game played to its end leaves nothing to continue.
        warning_ = "the game to continue is over; a new game starts";
        shown_warning_ = console::tr(Notice::game_over);
        inner_.notice(shown_warning_);
        continue_from({});
        continue;
      }
      if (mode_ == Mode::watching && !player_->done()) return {Result::out_of_sync, player_->next_line()};
      if (options_.store && mode_ == Mode::live && owns_kept_) options_.store->forget();
      return {Result::ended};
    } catch (const Restore&) {
    } catch (const replay::Finished&) {
      // Only a playback runs out of events.
      if (!end_of_playback()) return {Result::stopped};
    } catch (const replay::Stopped&) {
      return {Result::stopped};
    } catch (const replay::OutOfSync& e) {
      if (mode_ == Mode::watching) return {Result::out_of_sync, e.line};
      if (before_load_) {
        // A quick save edited by hand: back to where the player was.
        prepare_live(std::move(*before_load_));
        before_load_.reset();
        tell(inner_, Notice::bad_save);
        continue;
      }
      // A game to continue that does not play: a new game, and the kept one
      // out of the way.
      const std::string aside = options_.store && owns_kept_ ? options_.store->set_aside() : std::string();
      // Built by appending: g++ 12 warns falsely about prepending to a temporary.
      warning_ = owns_kept_ ? "the kept game" : "the recording to continue";
      warning_.append(" does not play (out of sync at line ");
      warning_.append(std::to_string(e.line)).append(")");
      if (!aside.empty()) warning_.append(": moved to ").append(aside);
      warning_.append("; a new game starts");
      const std::string line = std::to_string(e.line);
      shown_warning_ = !owns_kept_     ? console::fill(console::tr(Notice::recording_bad), {line})
                       : aside.empty() ? console::fill(console::tr(Notice::kept_bad), {line})
                                       : console::fill(console::tr(Notice::kept_aside), {line, aside});
      inner_.notice(shown_warning_);
      continue_from({});
    }
  }
}

void Session::finish() {
  if (mode_ != Mode::live || !live_now_) return;
  flush_idle();
}

bool Session::replaying() const { return player_ && !player_->done() && (mode_ == Mode::watching || !live_now_); }

// The recording is used up: from here the player plays, and the screen the
// game stands at is the one the player sees.
void Session::go_live() {
  if (live_now_) return;
  live_now_ = true;
  continuing_ = false;
  inner_.progress(0, 0);  // no playback any more
  before_load_.reset();
  silent_ = false;
  console::set_speed(options_.settings.speed_percent);
  inner_.present(console::display());
  if (sinks_stale_) sync_sinks();
}

void Session::become_visible() {
  silent_ = false;
  console::set_speed(pace_speed());
  if (player_) player_->key_beat = options_.key_beat * pace_speed() / 100;
  inner_.present(console::display());
  if (pause_when_visible_) {
    pause_when_visible_ = false;
    paused_ = true;
  }
  report_progress();
}

// --------------------------------------------------------------- the events

bool Session::raw_waiting() {
  if (replaying()) return player_->key_waiting();
  if (mode_ == Mode::watching) return player_->key_waiting();  // throws Finished
  go_live();
  const bool waiting = live_->key_waiting();
  if (!waiting) ++pending_idle_;
  return waiting;
}

int Session::read_raw() {
  if (mode_ == Mode::watching || replaying()) return player_->read_raw();
  go_live();
  const int code = live_->read_raw();
  append({Event::Key, static_cast<std::uint32_t>(code), 0});
  return code;
}

std::uint32_t Session::seed() {
  if (mode_ == Mode::watching || replaying()) {
    keeping_ = true;  // a bout begins: a game is in progress
    return player_->seed();
  }
  go_live();
  const std::uint32_t s = live_->seed();
  if (!keeping_) {
    keeping_ = true;
    sinks_stale_ = true;
  }
  append({Event::Seed, s, 0});
  return s;
}

void Session::flush_idle() {
  while (pending_idle_ > 0) {
    const std::uint64_t part = std::min<std::uint64_t>(pending_idle_, replay::max_idle_run);
    pending_idle_ -= part;
    append({Event::Idle, static_cast<std::uint32_t>(part), 0});
  }
}

void Session::append(Event e) {
  if (e.kind != Event::Idle) flush_idle();
  events_.push_back(e);
  if (sinks_stale_) {
    sync_sinks();
    return;
  }
  const std::string line = replay::text_of({e}).substr(replay::header.size() + 1);
  if (options_.store && keeping_) options_.store->keep_more(line);
  if (options_.record) options_.record->append(line);
}

// The files hold the whole recording again (after a cut, or from the start
// of a continued game).
void Session::sync_sinks() {
  sinks_stale_ = false;
  const std::string text = replay::text_of(events_);
  if (options_.store) {
    // A new game leaves the one kept before alone until its first bout.
    if (keeping_)
      options_.store->keep(text);
    else if (owns_kept_)
      options_.store->forget();
    owns_kept_ = owns_kept_ || keeping_;
  }
  if (options_.record) options_.record->rewrite(text);
}

std::string Session::text() const {
  if (mode_ == Mode::watching) return replay::text_of(consumed());
  std::vector<Event> all = events_;
  for (std::uint64_t left = pending_idle_; left > 0;) {
    const std::uint64_t part = std::min<std::uint64_t>(left, replay::max_idle_run);
    all.push_back({Event::Idle, static_cast<std::uint32_t>(part), 0});
    left -= part;
  }
  return replay::text_of(all);
}

// What a playback has played so far, as a recording.
std::vector<Session::Event> Session::consumed() const {
  if (!player_) return {};
  std::vector<Event> played(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(player_->position()));
  if (player_->idle_used() > 0) played.push_back({Event::Idle, player_->idle_used(), 0});
  return played;
}

// ------------------------------------------------------------ the front end

// The recording used up, the first screen the game shows is the one it
// stood at: the pause, or the key wait, where it was left.
bool Session::caught_up() {
  if (silent_ && mode_ == Mode::live && player_ && player_->done()) go_live();
  return !silent_;
}

void Session::present(const console::Display& display) {
  if (caught_up()) inner_.present(display);
}

void Session::sleep(console::Duration d) {
  if (!caught_up()) return;
  if (mode_ != Mode::watching) return inner_.sleep(d);
  // In short steps, taking the viewer's keys, so that they act at once even
  // in the long pauses (the intro, a knock-out); a seek ends the pause.
  constexpr console::Duration step = std::chrono::milliseconds(20);
  struct InPause {
    bool& flag;
    explicit InPause(bool& f) : flag(f) { flag = true; }
    ~InPause() { flag = false; }
  } in_pause(in_pause_);
  check();
  // A pause of no time (speed 0) still goes to the front end, which may
  // have to give its host a turn now and then (the page).
  if (d == console::Duration::zero() && !silent_) inner_.sleep(d);
  while (d > console::Duration::zero() && !silent_) {
    const console::Duration now = std::min(d, step);
    inner_.sleep(now);
    d -= now;
    check();
  }
}

// The player's keys, less the ones that steer the session.
Key Session::read_key() {
  for (;;) {
    Key k;
    if (held_) {
      k = *held_;
      held_.reset();
    } else {
      k = inner_.read_key();
    }
    if (k.command == Command::none) return k;
    command(k);
  }
}

bool Session::key_waiting() {
  if (held_) return true;
  while (inner_.key_waiting()) {
    const Key k = inner_.read_key();
    if (k.command == Command::none) {
      held_ = k;
      return true;
    }
    command(k);
  }
  return false;
}

void Session::prepare_live(std::vector<Event> events) {
  events_ = std::move(events);
  pending_idle_ = 0;
  visible_from_ = events_.size();
  sinks_stale_ = true;
  mode_ = Mode::live;
}

void Session::restore_live(std::vector<Event> events) {
  prepare_live(std::move(events));
  throw Restore{};
}

void Session::command(const Key& key) {
  console::Store* store = options_.store;
  switch (key.command) {
    case Command::quick_save:
      tell(inner_, store && store->save_quick(text()) ? Notice::saved : Notice::not_saved);
      return;
    case Command::rewind: {
      flush_idle();
      const std::vector<std::size_t> starts = replay::key_starts(events_);
      if (starts.empty()) return;
      restore_live(replay::cut_at_key(events_, starts.size() - 1));
      return;
    }
    case Command::redraw:
      return redraw();
    case Command::quick_load: {
      std::string error;
      const auto saved = store ? store->quick() : std::nullopt;
      auto events = saved ? replay::parse(*saved, "quicksave.rec", error) : std::nullopt;
      if (!events) {
        tell(inner_, saved ? Notice::bad_save : Notice::nothing_saved);
        return;
      }
      flush_idle();
      before_load_ = events_;
      tell(inner_, Notice::loaded);
      restore_live(std::move(*events));
      return;
    }
    default:
      return;  // the controls of a playback mean nothing in a game
  }
}

// ------------------------------------------------------------- a playback

long Session::keys_played() const {
  if (!player_) return 0;
  return std::lower_bound(starts_.begin(), starts_.end(), player_->position()) - starts_.begin();
}

void Session::report_progress() {
  if (mode_ != Mode::watching) return;
  const long at = keys_played();
  if (at == reported_) return;
  reported_ = at;
  inner_.progress(at, static_cast<long>(starts_.size()));
}

int Session::pace_speed() const {
  const int base = options_.settings.speed_percent;
  if (mode_ != Mode::watching) return base;
  return pace_ >= 0 ? base >> pace_ : base << -pace_;
}

void Session::set_pace(int step) {
  pace_ = std::clamp(pace_ + step, slowest_pace, fastest_pace);
  if (!silent_) console::set_speed(pace_speed());
  if (player_) player_->key_beat = options_.key_beat * pace_speed() / 100;
  inner_.notice(console::fill(console::tr(Notice::pace), {pace_names[pace_ - slowest_pace]}));
}

// Called at every request of the game and in the steps of every pause.
void Session::check() {
  if (mode_ != Mode::watching) return;
  if (silent_) {
    // Seen again only where the game asks for the event it was to reach.
    if (in_pause_ || !player_ || player_->position() < visible_from_) return;
    become_visible();
  }
  report_progress();
  // A seek under way leaves the keys after it for when it is there.
  while (!silent_ && inner_.key_waiting()) viewer_key(inner_.read_key());
  while (paused_ && !silent_) {
    inner_.present(console::display());
    viewer_key(inner_.read_key());
  }
}

void Session::seek(long key) {
  key = std::clamp<long>(key, 0, static_cast<long>(starts_.size()));
  seek_event(key < static_cast<long>(starts_.size()) ? starts_[static_cast<std::size_t>(key)] : events_.size());
}

// Goes to where the game is about to take event `target`, paused if it was.
void Session::seek_event(std::size_t target) {
  const std::size_t at = player_ ? player_->position() : 0;
  // In a pause the game has yet to ask for the event at `at`: it is ahead.
  const bool ahead = target > at || (target == at && in_pause_);
  if (target == at && !ahead && !silent_) return;
  pause_when_visible_ = paused_;
  paused_ = false;
  visible_from_ = target;
  if (ahead) {
    // Forward: on from here, showing nothing until there.
    silent_ = true;
    console::set_speed(0);
    return;
  }
  throw Restore{};
}

// While paused: to the next key the game reads, or back to the one before.
void Session::step(int direction) {
  const std::size_t at = player_ ? player_->position() : 0;
  if (direction > 0) {
    // In a pause the game has not asked for the event at `at` yet: its read
    // is the next key; at a request it is the one being read now.
    const auto next = in_pause_ ? std::lower_bound(starts_.begin(), starts_.end(), at)
                                : std::upper_bound(starts_.begin(), starts_.end(), at);
    return seek_event(next == starts_.end() ? events_.size() : *next);
  }
  const auto here = std::lower_bound(starts_.begin(), starts_.end(), at);
  seek_event(here == starts_.begin() ? 0 : *(here - 1));
}

void Session::take_over() {
  std::vector<Event> played = consumed();
  tell(inner_, Notice::yours);
  restore_live(std::move(played));
}

// The game again where it stands, from its recording: every text on the
// screen is then the catalogue's now in use (the page's language switch).
void Session::redraw() {
  if (mode_ == Mode::watching) {
    if (!player_) return;
    pause_when_visible_ = paused_;
    paused_ = false;
    visible_from_ = player_->position();
    throw Restore{};
  }
  flush_idle();
  if (events_.empty()) return;  // the intro, which shows no text
  restore_live(events_);
}

void Session::viewer_key(const Key& k) {
  if (k.command == Command::redraw) return redraw();
  if (k.command == Command::home) return seek(0);
  if (k.command == Command::seek) return seek(k.code);
  if (k.command != Command::none) return;
  using namespace console::keycode;
  if (k.extended) {
    if (paused_ && k.code == right) return step(1);
    if (paused_ && k.code == left) return step(-1);
    return;
  }
  switch (k.code) {
    case ' ':
      paused_ = !paused_;
      tell(inner_, paused_ ? Notice::paused : Notice::playing);
      return;
    case '+':
      return set_pace(1);
    case '-':
      return set_pace(-1);
    case 't':
    case 'T':
      return take_over();
    case 'q':
    case 'Q':
      throw replay::Stopped{};
    default:
      return;
  }
}

// The recording has run out: the last screen stays, and the viewer says what
// comes next (or the player simply plays on). False when the viewer stops.
bool Session::end_of_playback() {
  if (options_.take_over_at_end) {
    inner_.notice(options_.name.empty() ? std::string(console::tr(Notice::yours))
                                        : console::fill(console::tr(Notice::played_back), {options_.name}));
    prepare_live(events_);
    return true;
  }
  silent_ = false;
  report_progress();
  inner_.present(console::display());
  tell(inner_, Notice::at_end);
  const long keys = static_cast<long>(starts_.size());
  for (;;) {
    const Key k = inner_.read_key();
    long target = keys;  // where the viewer goes back to: nowhere
    if (k.command == Command::home) target = 0;
    if (k.command == Command::seek) target = k.code;
    if (k.extended && k.code == console::keycode::left) target = keys - 1;
    if (target >= 0 && target < keys) {
      pause_when_visible_ = true;
      visible_from_ = starts_[static_cast<std::size_t>(target)];
      return true;
    }
    if (!k.extended && (k.code == 't' || k.code == 'T')) {
      tell(inner_, Notice::yours);
      prepare_live(events_);
      return true;
    }
    if (k.command == Command::none && !k.extended && k.code != ' ' && k.code != '+' && k.code != '-')
      return false;
  }
}

}  // namespace shell
