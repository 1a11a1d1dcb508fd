#include "shell/session.h"

#include <algorithm>
#include <utility>

#include "console/language/catalogue.h"
#include "console/headless/headless.h"
#include "console/keymap.h"
#include "console/one_line.h"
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

// Every text the session shows the player, in the player's language
// (console::tr), or leaves on standard error, in English as the command
// line's own messages are.
struct Notice {
  static constexpr const char* saved = M_("Sauvegarde faite");
  static constexpr const char* saved_for_this_run = M_("Sauvegarde faite, perdue en quittant");
  static constexpr const char* loaded = M_("Sauvegarde reprise");
  static constexpr const char* nothing_saved = M_("Aucune sauvegarde");
  static constexpr const char* nothing_to_rewind = M_("Rien a rembobiner");
  // Every command says what it did, so no earlier notice reads as its result.
  static constexpr const char* rewound = M_("Rembobine d'une touche");
  static constexpr const char* not_saved = M_("Sauvegarde impossible");
  static constexpr const char* bad_save = M_("La sauvegarde ne se rejoue pas");
  static constexpr const char* paused = M_("Pause %s");    // the pace: "2x"
  static constexpr const char* playing = M_("Lecture %s");
  static constexpr const char* yours = M_("A toi de jouer");
  static constexpr const char* at_end = M_("Fin : t pour jouer, q pour sortir");
  static constexpr const char* at_end_yours = M_("Fin : une touche pour jouer, q pour sortir");
  static constexpr const char* played_back = M_("%s rejoué jusqu'au bout : à toi de jouer");
  // Why the game is not kept (any more), by the store's refusal.
  static constexpr const char* not_kept[] = {
      M_("Partie non gardee"),                               // none: cannot happen
      M_("Partie non gardee : plus de place"),               // no_room
      M_("Partie non gardee : pas la permission"),           // not_allowed
      M_("Un autre GRONAK garde la partie : non gardee"),    // elsewhere
      M_("Partie non gardee : ecriture impossible"),         // failed
  };
  // Why the quick save was not written, the same way.
  static constexpr const char* not_saved_because[] = {
      M_("Sauvegarde impossible"), M_("Sauvegarde impossible : plus de place"),
      M_("Sauvegarde impossible : pas la permission"), M_("Sauvegarde impossible"),
      M_("Sauvegarde impossible : ecriture impossible"),
  };
  static constexpr const char* kept_full = M_("Partie trop longue pour en garder plus");
  static constexpr const char* record_full = M_("Partie trop longue pour en enregistrer plus");
  static constexpr const char* record_failed = M_("Enregistrement arrete : ecriture impossible");
  static constexpr const char* not_lasting = M_("Rien ne sera garde en quittant");
  static constexpr const char* kept_set_aside = M_("La partie gardee ne se rejoue pas : mise de cote");
  static constexpr const char* kept_left = M_("La partie gardee ne se rejoue pas : laissee, pas remplacee");
  static constexpr const char* game_over = M_("La partie a reprendre est finie : nouvelle partie");
  static constexpr const char* recording_bad =
      M_("L'enregistrement a reprendre ne se rejoue pas (ligne %s) : nouvelle partie");
  // All of it, where the page has room for it: what does not play (the
  // reader's message, in English as on standard error, or the line), then
  // where it went or why it stayed.
  static constexpr const char* kept_bad_at = M_("La partie gardee ne se rejoue pas (ligne %s)");
  static constexpr const char* moved_to = M_("%s ; mise de cote dans %s, nouvelle partie");
  static constexpr const char* not_moved = M_("%s ; impossible de la mettre de cote (%s) : nouvelle partie, sans la remplacer");
  static constexpr const char* elsewhere = M_("un autre GRONAK garde la partie");
  // For standard error, after a colon and the file's name.
  static constexpr const char* past_the_limit = "the game grew past 1 MiB, the limit of a recording; it is kept up to there";
  static constexpr const char* kept_by_another = "another GRONAK keeps the game meanwhile; this one kept nothing";
};
static_assert(replay::max_recording_bytes == 1 << 20, "the texts give the limit as 1 MiB");

// The longest prefix of whole lines of `text` within the size limit.
std::string_view within_limit(std::string_view text) {
  if (text.size() <= replay::max_recording_bytes) return text;
  return text.substr(0, text.rfind('\n', replay::max_recording_bytes - 1) + 1);
}

// A viewer's key as a playback's controls read it: what was typed, where a
// character gave the key, since a versus match's table turns letters into
// players' keys (`t` into player 1's [OPTN], `s` into a step).
Key as_typed(Key k) {
  if (k.typed) {
    k.code = k.typed;
    k.extended = false;
  }
  return k;
}

}  // namespace

class Session::Events : public console::Input {
 public:
  explicit Events(Session& s) : s_(s) {}
  bool key_waiting() override { return s_.raw_waiting(1); }
  int read_raw() override { return s_.read_raw(0); }
  std::uint32_t seed() override { return s_.seed(); }
  bool versus() override { return s_.versus(); }
  bool key_waiting_2() override { return s_.raw_waiting(2); }
  int read_raw_of(int player) override { return s_.read_raw(player); }

 private:
  Session& s_;
};

Session::Session(console::Frontend& screen, Options options)
    : Viewer(screen),
      options_(std::move(options)),
      versus_(options_.versus),
      sinks_versus_(options_.versus),
      events_input_(std::make_unique<Events>(*this)) {}

Session::~Session() {
  if (running == this) running = nullptr;
}

Session* Session::current() { return running; }

int Session::misfit_line(const std::vector<Event>& events) {
  fight::restore_program_start();
  console::Headless unseen;
  unseen.record_frames = false;
  replay::Player player(events);
  console::Settings pacing_off;
  pacing_off.speed_percent = 0;
  console::install(unseen, pacing_off, &player);
  int line = 0;
  try {
    shell::main();
    // The game ended before its events did.
    if (!player.done()) line = player.next_line();
  } catch (const replay::Finished&) {
  } catch (const replay::OutOfSync& e) {
    line = e.line;
  }
  // Both die with this call: leave the console on a front end that outlives it.
  static console::Headless parked;
  console::install(parked);
  return line;
}

void Session::game_ended() {
  Session* s = running;
  if (!s || s->mode_ != Mode::live) return;
  s->keeping_ = false;
  if (s->live_now_) s->forget_kept();
}

void Session::game_left() {
  Session* s = running;
  if (!s || s->mode_ != Mode::live || !s->live_now_ || s->options_.source) return game_ended();
  s->flush_idle();
  const std::vector<std::size_t> starts = replay::key_starts(s->events_);
  console::Store* store = s->options_.store;
  if (!s->keeping_ || starts.empty() || !store || s->keep_refused_) return game_ended();
  const std::string kept = replay::text_of(replay::cut_at_key(s->events_, starts.size() - 1));
  const bool taken = store->keep(kept);
  // Nothing after it is kept: the exit screen's key would end it again. A
  // rewrite refused leaves what was kept before, the game's beginning.
  s->keeping_ = false;
  s->left_in_progress_ = true;
  if (!taken) return s->refused_keep();
  if (s->warning_.empty() && store->lasting())
    s->warning_ = "the game in progress is kept: 'gronak --continue' takes it up again";
}

void Session::continue_from(std::vector<Event> events, bool kept) {
  owns_kept_ = kept;
  take_game_of(events);
  events_ = std::move(events);
  mode_ = Mode::live;
  visible_from_ = events_.size();
  continuing_ = !events_.empty();
  sinks_stale_ = !events_.empty();
}

void Session::continue_kept() {
  console::Store* store = options_.store;
  std::string error;
  const auto kept = store ? store->kept(error) : std::nullopt;
  auto events = kept ? replay::parse(*kept, store->name(), error) : std::nullopt;
  if (events) return continue_from(std::move(*events), true);
  if (!error.empty() && store) {
    // Never in the way of a new game: said, set aside, and a new game.
    warning_ = shown_warning_ = error;
    set_aside_kept();
  }
  continue_from({});
}

// The kept game does not play: out of the way, or where it cannot be moved
// (or another program keeps it), left as it is and not written over.
void Session::set_aside_kept() {
  claim_kept();
  const console::SetAside aside =
      kept_elsewhere_ ? console::SetAside{false, {}, Notice::kept_by_another} : options_.store->set_aside();
  if (aside.moved) {
    warning_.append("; moved to ").append(aside.where).append(", a new game starts");
    shown_warning_ = console::fill(console::tr(Notice::moved_to), {shown_warning_, aside.where});
    tell(Notice::kept_set_aside);
  } else {
    warning_.append("; it could not be moved (").append(aside.why).append("): a new game starts, not kept over it");
    shown_warning_ = console::fill(console::tr(Notice::not_moved),
                                   {shown_warning_, kept_elsewhere_ ? console::tr(Notice::elsewhere) : aside.why});
    keep_refused_ = true;
    told_not_kept_ = true;
    tell(Notice::kept_left);
  }
}

bool Session::reclaim() {
  if (!options_.store || !options_.store->claim()) return false;
  claimed_ = true;
  kept_elsewhere_ = keep_refused_ = told_not_kept_ = false;
  sinks_stale_ = true;
  return true;
}

// One program keeps the game at a time: asked before its first write, or
// before a kept game is set aside.
void Session::claim_kept() {
  if (claimed_ || !options_.store) return;
  claimed_ = true;
  if (options_.store->claim()) return;
  kept_elsewhere_ = true;
  stop_keeping(Notice::not_kept[static_cast<int>(console::Refusal::elsewhere)],
               console::one_line(options_.store->name()) + ": " + Notice::kept_by_another);
}

// The kept game is not written any more: the player is told once.
void Session::stop_keeping(const char* notice, const std::string& error) {
  keep_refused_ = true;
  if (!error.empty()) errors_once(error);
  if (!told_not_kept_) tell(notice);
  told_not_kept_ = true;
}

void Session::refused_keep() {
  const console::Refusal why = options_.store->refusal();
  stop_keeping(Notice::not_kept[static_cast<int>(why)], options_.store->error());
}

// A game ended, or left for good: nothing to continue, where it is ours.
void Session::forget_kept() {
  if (!options_.store || !owns_kept_ || kept_elsewhere_) return;
  owns_kept_ = false;
  if (!options_.store->forget()) errors_once(options_.store->error());
}

void Session::errors_once(const std::string& line) {
  if (std::find(errors_.begin(), errors_.end(), line) == errors_.end()) errors_.push_back(line);
}

// A notice now, or before the game's first screen for what is found before
// it runs.
void Session::tell(const char* notice) {
  const std::string text = console::tr(notice);
  if (running != this)
    start_notice_ = text;
  else
    inner_.notice(text);
}

void Session::watch(std::vector<Event> events) { watch(std::move(events), Point{}); }

void Session::watch(std::vector<Event> events, Point from) {
  take_game_of(events);
  events_ = std::move(events);
  starts_ = replay::key_starts(events_);
  mode_ = Mode::watching;
  visible_from_ = std::min(from.events, events_.size());
  visible_idle_ = static_cast<std::uint32_t>(from.idle);
}

void Session::follow(std::vector<Event> events, Growing& growing) {
  watch(std::move(events));
  growing_ = &growing;
  visible_from_ = events_.size();
}

// The playback has played all there is: it waits for more, the viewer's
// keys taken meanwhile (pause, a seek back, q).
bool Session::wait_for_more() {
  constexpr console::Duration step = std::chrono::milliseconds(20);
  for (;;) {
    const Growing::Grown grown = take_more();
    if (grown == Growing::Grown::never) return false;
    if (grown == Growing::Grown::yes) {
      report_progress();
      return true;
    }
    check();
    inner_.sleep(step);
  }
}

// What came, into the recording and the playback.
Session::Growing::Grown Session::take_more() {
  const Growing::Grown grown = growing_->more(events_);
  if (grown == Growing::Grown::yes) {
    starts_ = replay::key_starts(events_);
    player_->grow(events_);
  }
  return grown;
}

// ------------------------------------------------------------------ running

Session::Result Session::run() {
  running = this;
  // However it ends, the playback's state is not shown any more.
  struct Over {
    Session& s;
    ~Over() { s.report_state(false); }
  } over{*this};
  if (mode_ == Mode::live) claim_kept();
  if (!start_notice_.empty()) inner_.notice(start_notice_);
  start_notice_.clear();
  for (;;) {
    fight::restore_program_start();
    player_.emplace(events_);
    player_->viewer = this;
    player_->step_limit = options_.step_limit;
    player_->key_beat = options_.key_beat * pace_speed() / 100;
    if (growing_) player_->more = [this] { return wait_for_more(); };
    console::Settings settings = options_.settings;
    if (settings.seed) {
      // The seeds the recording holds were taken already: the next is new.
      settings.seed = *settings.seed + static_cast<std::uint32_t>(std::count_if(
                                           events_.begin(), events_.end(),
                                           [](const Event& e) { return e.kind == Event::Seed; }));
    }
    live_.emplace(*this, settings.seed, versus_);
    polls_[0] = polls_[1] = 0;
    inner_.players(versus_ ? 2 : 1);
    waiting_.clear();  // keys typed for the game left behind
    // The key that took a playback's end over is the game's first.
    if (first_key_) waiting_.push_back(*std::exchange(first_key_, std::nullopt));
    live_now_ = false;
    keeping_ = false;  // until a bout begins
    paused_ = false;
    silent_ = visible_from_ > 0 || visible_idle_ > 0;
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
      if (mode_ == Mode::live && !left_in_progress_) forget_kept();
      return {Result::ended};
    } catch (const Restore&) {
      if (gif_request_) make_gif();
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
        tell(Notice::bad_save);
        continue;
      }
      // A game to continue that does not play: a new game, and the kept one
      // out of the way. Built by appending: g++ 12 warns falsely about
      // prepending to a temporary.
      warning_ = owns_kept_ ? "the kept game" : "the recording to continue";
      warning_.append(" does not play (out of sync at line ").append(std::to_string(e.line)).append(")");
      const std::string line = std::to_string(e.line);
      if (options_.store && owns_kept_) {
        shown_warning_ = console::fill(console::tr(Notice::kept_bad_at), {line});
        set_aside_kept();
      } else {
        warning_.append("; a new game starts");
        shown_warning_ = console::fill(console::tr(Notice::recording_bad), {line});
        inner_.notice(shown_warning_);
      }
      owns_kept_ = false;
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
  // A point gone back to in the middle of idle polls: the run goes on, one
  // line as it was.
  if (resumed_idle_ > 0) {
    events_.pop_back();
    pending_idle_ = resumed_idle_;
    resumed_idle_ = 0;
  }
  // In step, the pauses are live from the last event replayed on
  // (caught_up_after), and the match loop's tick is not started afresh.
  if (!options_.resume_in_step || console::settings().speed_percent != options_.settings.speed_percent)
    console::set_speed(options_.settings.speed_percent);
  inner_.present(console::display());
  if (sinks_stale_) sync_sinks();
}

void Session::become_visible() {
  silent_ = false;
  visible_idle_ = 0;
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

// The last event of the recording to reach has been taken. Going on in
// step (Options::resume_in_step), the game's pauses are live ones from here,
// the very next included, whose length the game works out before it asks
// for it (a tick's, from the pace): otherwise that pause would be of no
// time, and the game would go on a pause early.
template <class T>
T Session::caught_up_after(T answer) {
  if (!options_.resume_in_step) return answer;
  if (mode_ == Mode::live && !live_now_ && player_->done()) {
    console::set_speed(options_.settings.speed_percent);
    if (on_caught_up) on_caught_up();
  } else if (mode_ == Mode::watching && silent_ && !in_pause_ && player_ && !before_visible()) {
    // A playback's point: seen from the event on, not from the next.
    become_visible();
    if (on_caught_up) on_caught_up();
  }
  return answer;
}

// A recording's game is the one its events are; none leaves it as it was.
void Session::take_game_of(const std::vector<Event>& events) {
  if (!events.empty()) versus_ = replay::is_versus(events);
}

console::Input& Session::live_input() {
  return options_.source ? static_cast<console::Input&>(*options_.source) : *live_;
}

bool Session::versus() {
  if (mode_ == Mode::watching || replaying()) return caught_up_after(player_->versus());
  go_live();
  if (options_.source) versus_ = options_.source->versus();
  if (versus_) {
    // The file begins with the other game's header: it is written afresh.
    if (!sinks_versus_) sinks_stale_ = true;
    append({Event::Versus, 0, 0});
  } else if (sinks_versus_) {
    sinks_stale_ = true;
  }
  return versus_;
}

bool Session::raw_waiting(int player) {
  const bool recorded = mode_ == Mode::watching || replaying();
  const long long number = ++polls_[player - 1];
  if (on_poll)
    on_poll(player, number,
            recorded ? Point{player_->position(), player_->idle_used()} : Point{events_.size(), pending_idle_});
  // A playback that has run out throws Finished here.
  if (recorded) return caught_up_after(player == 2 ? player_->key_waiting_2() : player_->key_waiting());
  go_live();
  const bool waiting = player == 2 ? live_input().key_waiting_2() : live_input().key_waiting();
  // One run for both players' polls: a bout's alternate, tick after tick.
  if (!waiting) ++pending_idle_;
  return waiting;
}

int Session::read_raw(int player) {
  if (mode_ == Mode::watching || replaying()) return caught_up_after(player ? player_->read_raw_of(player) : player_->read_raw());
  go_live();
  const int code = player ? live_input().read_raw_of(player) : live_input().read_raw();
  const int whose = options_.source ? options_.source->last_player() : live_->last_player();
  append({Event::Key, static_cast<std::uint32_t>(code), 0, player ? player : whose});
  return code;
}

std::uint32_t Session::seed() {
  if (mode_ == Mode::watching || replaying()) {
    keeping_ = true;  // a bout begins: a game is in progress
    return caught_up_after(player_->seed());
  }
  go_live();
  const std::uint32_t s = live_input().seed();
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
  if (options_.source) return;  // written once settled
  if (sinks_stale_) {
    sync_sinks();
    return;
  }
  write_line(replay::line_of(e));
}

// One more whole line for the kept game and the --record file.
void Session::write_line(const std::string& line) {
  if (options_.store && keeping_ && !keep_refused_) {
    // What is kept is what the game takes back: never past the limit.
    if (kept_bytes_ + line.size() > replay::max_recording_bytes)
      stop_keeping(Notice::kept_full, console::one_line(options_.store->name()) + ": " + Notice::past_the_limit);
    else if (options_.store->keep_more(line))
      kept_bytes_ += line.size();
    else
      refused_keep();
  }
  if (options_.record && !record_refused_) {
    if (recorded_bytes_ + line.size() > replay::max_recording_bytes)
      stop_recording(Notice::record_full, true);
    else if (options_.record->append(line))
      recorded_bytes_ += line.size();
    else
      stop_recording(Notice::record_failed, false);
  }
}

void Session::stop_recording(const char* notice, bool at_limit) {
  record_refused_ = true;
  recording_cut_ = true;
  if (at_limit) errors_once(console::one_line(options_.record_name) + ": " + Notice::past_the_limit);
  tell(notice);
}

// The files hold the whole recording again (after a cut, or from the start
// of a continued game), as much of it as the limit lets a game take back.
void Session::sync_sinks() {
  sinks_stale_ = false;
  sinks_versus_ = replay::is_versus(events_);
  const std::string text =
      options_.source ? replay::text_of({events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(settled_)})
                      : replay::text_of(events_);
  const std::string_view whole = within_limit(text);
  console::Store* store = options_.store;
  if (store) {
    // A new game leaves the one kept before alone until its first bout.
    if (keeping_) claim_kept();
    if (keeping_ && !keep_refused_) {
      if (!store->keep(whole)) {
        refused_keep();
      } else {
        kept_bytes_ = whole.size();
        owns_kept_ = true;
        if (whole.size() < text.size())
          stop_keeping(Notice::kept_full, console::one_line(store->name()) + ": " + Notice::past_the_limit);
        else if (!store->lasting() && !told_not_kept_) {
          // Said once, at the first bout: quick saves still work meanwhile.
          told_not_kept_ = true;
          tell(Notice::not_lasting);
          if (!store->error().empty()) errors_once(store->error());
        }
      }
    } else if (!keeping_) {
      forget_kept();
    }
  }
  if (options_.record && !record_refused_) {
    if (!options_.record->rewrite(whole))
      stop_recording(Notice::record_failed, false);
    else if (recorded_bytes_ = whole.size(); whole.size() < text.size())
      stop_recording(Notice::record_full, true);
  }
}

std::string Session::text() const {
  if (mode_ == Mode::watching) return replay::text_of(consumed());
  // The polls still pending follow the events, which are not copied for
  // them: the page's fixed heap holds a recording of 1 MiB, hardly twice.
  std::string text = replay::text_of(events_);
  for (std::uint64_t left = pending_idle_; left > 0;) {
    const std::uint64_t part = std::min<std::uint64_t>(left, replay::max_idle_run);
    text += replay::line_of({Event::Idle, static_cast<std::uint32_t>(part), 0});
    left -= part;
  }
  return text;
}

std::vector<Session::Event> Session::cut_at(Point at) const {
  std::vector<Event> cut(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(std::min(at.events, events_.size())));
  for (std::uint64_t left = at.idle; left > 0;) {
    const std::uint64_t part = std::min<std::uint64_t>(left, replay::max_idle_run);
    cut.push_back({Event::Idle, static_cast<std::uint32_t>(part), 0});
    left -= part;
  }
  return cut;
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
  if (mode_ != Mode::watching) return live_sleep(d);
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

// At speed 0 a versus bout left alone spun, a poll pair a few microseconds:
// a minute kept 11 million idle polls, and a rewind played them all again.
// Live, such a tick waits a tick's length instead; played again, or watched,
// it waits for nothing as before, so every recording plays as it did.
void Session::idle_tick(console::Duration tick) {
  if (caught_up() && mode_ == Mode::live && !options_.source) return live_sleep(tick);
  sleep(console::Duration::zero());
}

// The player's keys, less the ones that steer the session.
Key Session::read_key() {
  if (!waiting_.empty()) {
    const Key k = waiting_.front();
    waiting_.pop_front();
    return k;
  }
  for (;;) {
    const Key k = inner_.read_key();
    if (k.command == Command::none) return k;
    command(k);
  }
}

bool Session::key_waiting() {
  if (!waiting_.empty()) return true;
  while (inner_.key_waiting()) {
    const Key k = inner_.read_key();
    if (k.command == Command::none) {
      waiting_.push_back(k);
      return true;
    }
    command(k);
  }
  return false;
}

// Every key typed so far: the session's own act now, the game's wait their
// turn, in order. A command never waits, so it is never dropped for the
// keys that do; a game's key typed while the most keys of its player wait
// is dropped, as the front end drops it.
void Session::take_keys() {
  while (inner_.key_waiting()) {
    const Key k = inner_.read_key();
    if (k.command != Command::none)
      command(k);
    else if (console::room_for(waiting_, k))
      waiting_.push_back(k);
  }
}

// A pause of live play, in steps of at most 50 ms that take the keys as
// they come, so that F2, F3 and F4 act at once even in the long pauses (the
// intro, a special move's animation): a rewind or a load ends the pause
// there. A pause shorter than a step (a tick of the match loop) is one
// sleep, its keys taken before it, as the game's own poll takes them after.
void Session::live_sleep(console::Duration d) {
  if (!inner_.keys_arrive_in_pauses()) return inner_.sleep(d);
  constexpr console::Duration step = std::chrono::milliseconds(50);
  // A pause of no time (speed 0) still goes to the front end, which may
  // have to give its host a turn now and then (the page).
  if (d <= console::Duration::zero()) {
    inner_.sleep(console::Duration::zero());
    return take_keys();
  }
  const console::Duration until = inner_.now() + d;
  for (console::Duration left = d; left > console::Duration::zero(); left = until - inner_.now()) {
    take_keys();
    inner_.sleep(std::min(left, step));
  }
}

void Session::prepare_live(std::vector<Event> events) {
  take_game_of(events);
  events_ = std::move(events);
  pending_idle_ = 0;
  visible_from_ = events_.size();
  sinks_stale_ = true;
  left_in_progress_ = false;
  mode_ = Mode::live;
  report_state(false);  // no playback any more
}

void Session::go_back(const Point& at) {
  flush_idle();
  events_.resize(std::min(at.events, events_.size()));
  pending_idle_ = 0;
  // The Player plays the idle polls up to the point; live, the run goes on.
  resumed_idle_ = at.idle;
  if (at.idle > 0) events_.push_back({Event::Idle, static_cast<std::uint32_t>(at.idle), 0});
  settled_ = std::min(settled_, events_.size());
  visible_from_ = events_.size();
  mode_ = Mode::live;
  throw Restore{};
}

void Session::settle(const Point& at) {
  if (!options_.source) return;
  const std::size_t from = settled_, to = std::min(at.events, events_.size());
  if (to <= from) return;
  settled_ = to;
  if (sinks_stale_) return sync_sinks();
  for (std::size_t i = from; i < to; ++i) write_line(replay::line_of(events_[i]));
}

void Session::restore_live(std::vector<Event> events) {
  prepare_live(std::move(events));
  throw Restore{};
}

void Session::command(const Key& key) {
  console::Store* store = options_.store;
  // Both sides of a network match play one game: no side goes back alone.
  if (options_.source) return;
  switch (key.command) {
    case Command::quick_save: {
      const std::string now = text();
      if (!store || now.size() > replay::max_recording_bytes) {
        tell(Notice::not_saved);
      } else if (store->save_quick(now)) {
        tell(store->lasting() ? Notice::saved : Notice::saved_for_this_run);
      } else {
        tell(Notice::not_saved_because[static_cast<int>(store->refusal())]);
        errors_once(store->error());
      }
      return;
    }
    case Command::rewind: {
      flush_idle();
      const std::vector<std::size_t> starts = replay::key_starts(events_);
      if (starts.empty()) return tell(Notice::nothing_to_rewind);
      tell(Notice::rewound);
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
        tell(saved ? Notice::bad_save : Notice::nothing_saved);
        return;
      }
      flush_idle();
      before_load_ = events_;
      tell(Notice::loaded);
      restore_live(std::move(*events));
      return;
    }
    case Command::gif_clip:
    case Command::gif_game:
      return ask_gif(key.command);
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
  report_state();
}

// What a playback is doing, shown by the front end for as long as it lasts;
// sent only when it changes.
void Session::report_state(bool active) {
  console::PlaybackState state;
  if (active && mode_ == Mode::watching) {
    state.active = true;
    state.paused = paused_ && !at_end_;
    state.at_end = at_end_;
    state.pace = pace_;
    state.text = at_end_ ? console::tr(options_.take_over_at_end ? Notice::at_end_yours : Notice::at_end)
                         : console::fill(console::tr(state.paused ? Notice::paused : Notice::playing),
                                         {pace_names[pace_ - slowest_pace]});
  }
  if (state == shown_state_) return;
  shown_state_ = state;
  inner_.playback_state(state);
}

// Called at every request of the game and in the steps of every pause.
void Session::check() {
  if (mode_ != Mode::watching) return;
  if (silent_) {
    // Seen again only where the game asks for the event it was to reach.
    if (in_pause_ || !player_ || before_visible()) return;
    become_visible();
  }
  report_progress();
  report_state();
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
  tell(Notice::yours);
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

void Session::viewer_key(const Key& typed) {
  const Key k = as_typed(typed);
  if (k.command == Command::redraw) return redraw();
  if (k.command == Command::home) return seek(0);
  if (k.command == Command::live && growing_) {
    // Back to the newest there is, playing: what came while paused too.
    paused_ = false;
    take_more();
    return seek_event(events_.size());
  }
  if (k.command == Command::seek) return seek(k.code);
  if (k.command == Command::gif_clip || k.command == Command::gif_game) return ask_gif(k.command);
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
      report_state();
      return;
    case '+':
      return set_pace(1);
    case '-':
      return set_pace(-1);
    case 't':
    case 'T':
      // A match followed as it comes is the players': nobody takes it over.
      if (growing_) return;
      return take_over();
    case 'q':
    case 'Q':
      throw replay::Stopped{};
    case 'l':
    case 'L':
      if (growing_) viewer_key({0, false, Command::live});
      return;
    default:
      return;
  }
}

// The recording has run out: the last screen stays, and the viewer says what
// comes next (or the player simply plays on). False when the viewer stops.
bool Session::end_of_playback() {
  // Handed over, the game still waits for the player's first key on the
  // last screen: a bout ended mid-way does not go on, nor the opponent
  // strike, while the player is still watching.
  if (options_.take_over_at_end)
    inner_.notice(options_.name.empty() ? std::string(console::tr(Notice::yours))
                                        : console::fill(console::tr(Notice::played_back), {options_.name}));
  silent_ = false;
  report_progress();
  inner_.present(console::display());
  at_end_ = true;
  report_state();
  // Whatever the viewer does next, the playback is no longer at its end,
  // but for a language switch, which comes back to it.
  bool coming_back = false;
  struct Leaving {
    Session& s;
    const bool& coming_back;
    ~Leaving() { s.at_end_ = coming_back; }
  } leaving{*this, coming_back};
  const long keys = static_cast<long>(starts_.size());
  for (;;) {
    const Key key = inner_.read_key();
    const Key k = as_typed(key);
    long target = keys;  // where the viewer goes back to: nowhere
    if (k.command == Command::home) target = 0;
    if (k.command == Command::seek) target = k.code;
    if (k.extended && k.code == console::keycode::left) target = keys - 1;
    if (target >= 0 && target < keys) {
      pause_when_visible_ = true;
      visible_from_ = starts_[static_cast<std::size_t>(target)];
      return true;
    }
    if (k.command == Command::redraw) {
      // The last screen in the new language: played to it again, unseen,
      // and said to be the end all the while.
      visible_from_ = events_.size();
      coming_back = true;
      return true;
    }
    if (k.command == Command::gif_clip || k.command == Command::gif_game) {
      // The game is unwound already, and nothing here needs it.
      gif_request_ = GifRequest{events_, k.command};
      make_gif();
      continue;
    }
    if (!k.extended && (k.code == 't' || k.code == 'T')) {
      tell(Notice::yours);
      prepare_live(events_);
      return true;
    }
    const bool control = !k.extended && (k.code == ' ' || k.code == '+' || k.code == '-');
    if (options_.take_over_at_end) {
      // q stops; any other key of the game's plays on, as the game's first.
      if (!k.extended && (k.code == 'q' || k.code == 'Q')) return false;
      if (k.command != Command::none || control) continue;
      first_key_ = key;
      prepare_live(events_);
      return true;
    }
    if (k.command == Command::none && !k.extended && !control) return false;
  }
}

// ------------------------------------------------------------------- GIFs

// In a playback, the whole recording or the last seconds played; in a
// game, the game so far. The game then comes back to the very request it
// stood at: in a playback, the polls of an idle run included.
void Session::ask_gif(Command kind) {
  if (!options_.gif) return;
  if (mode_ == Mode::watching) {
    gif_request_ = GifRequest{kind == Command::gif_game ? events_ : consumed(), kind};
    pause_when_visible_ = paused_;
    paused_ = false;
    visible_from_ = player_->position();
    visible_idle_ = player_->idle_used();
  } else {
    flush_idle();
    gif_request_ = GifRequest{events_, kind};
    visible_from_ = events_.size();
  }
  throw Restore{};
}

void Session::make_gif() {
  const GifRequest request = std::move(*gif_request_);
  gif_request_.reset();
  gif::Clip clip;
  if (request.kind == Command::gif_clip) clip.kind = gif::Clip::last;
  // The GIF's playback is no game of the player's: what it plays through
  // (the exit screen, a game lost) must not end the one kept.
  running = nullptr;
  const std::string notice = gif::save(request.events, clip, *options_.gif);
  running = this;
  inner_.notice(notice);
}

bool Session::before_visible() const {
  const std::size_t at = player_->position();
  return at < visible_from_ || (at == visible_from_ && player_->idle_used() < visible_idle_);
}

}  // namespace shell
