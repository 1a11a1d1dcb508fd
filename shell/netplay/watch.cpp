#include "shell/netplay/watch.h"

#include <algorithm>
#include <utility>

#include "console/console.h"
#include "console/language/catalogue.h"
#include "shell/netplay/match.h"

namespace netplay::watch {
namespace {

namespace net = console::net::watch;
using console::tr;
using console::replay::Event;

// What spectators and the players are told, in their language.
constexpr const char* counted = M_("spect:%s");
// Within a terminal's 47 columns: the pace, how far behind, how many watch.
constexpr const char* watching = M_("Regarde %s retard:%ss spect:%s Fin:direct");
constexpr const char* watching_paused = M_("Pause %s retard:%ss spect:%s Fin:direct");
// A playback's paces, as the session names them: 2^pace times, from -3.
constexpr const char* pace_names[] = {"0.125x", "0.25x", "0.5x", "1x", "2x", "4x", "8x", "16x"};
constexpr const char* waiting = M_("Regarde : en attente de la partie (q pour sortir)");
constexpr const char* not_theirs = M_("Partie regardee differente de celle des joueurs : arretee");
constexpr const char* silent = M_("Regarde : plus rien de l'hote depuis %s s (q pour sortir)");

// Nothing from the host for this long (it sends something every second):
// the host, or the meeting point, is gone, and the spectator is told.
constexpr Duration silent_after = 5s;

// How often the spectator's line says again how far behind it is.
constexpr Duration line_every = 500ms;
// A spectator this far behind plays faster (see catch_up); farther, it
// was sent back by its viewer, and End brings it to the moment.
constexpr Duration catch_up_from = 1200ms, catch_up_to = 5s;

Point point_of(const shell::Session::Point& p) { return {p.events, p.idle}; }

std::string tenths(Duration d) {
  const long t = std::max<long>(0, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count() + 50) / 100);
  return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

}  // namespace

// ------------------------------------------------------------------ the host

Stream::Stream(Channel& channel, std::string code, const Signer& signer, Duration now)
    : channel_(channel), code_(std::move(code)), signer_(signer), start_(now), last_batch_(now), last_recording_(now) {
  channel_.subscribe(net::here_topic(code_));
}

std::uint64_t Stream::ms(Duration now) const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count());
}

void Stream::settled(const shell::Session& session, shell::Session::Point at) {
  if (full_ || finished_) return;
  const std::vector<Event>& events = session.events();
  const std::size_t to = std::min<std::size_t>(at.events, events.size());
  for (std::size_t i = events_.size(); i < to; ++i) {
    const std::size_t line = console::replay::line_of(events[i]).size();
    // Spectators take back no more than any recording: the limit's bytes.
    if (text_bytes_ + line + console::replay::versus_header.size() + 1 > console::replay::max_recording_bytes) {
      full_ = true;
      break;
    }
    text_bytes_ += line;
    events_.push_back(events[i]);
  }
  const Point now{events_.size(), events_.size() == at.events ? at.idle : 0};
  if (settled_ < now) settled_ = now;
  // The compared states of the ticks now settled go with the next batch.
  for (auto it = noted_.begin(); it != noted_.end();) {
    if (it->second.at < settled_) {
      if (!(it->second.at < published_)) ready_.push_back(it->second);
      it = noted_.erase(it);
    } else {
      ++it;
    }
  }
}

void Stream::compared(Frame tick, shell::Session::Point at, std::uint32_t sum) {
  // A tick played again after a rollback: it and those after it anew.
  noted_.erase(noted_.lower_bound(tick), noted_.end());
  noted_[tick] = {point_of(at), sum};
}

void Stream::publish_batch(Duration now, bool last) {
  Batch b;
  b.seq = seq_;
  b.at_ms = ms(now);
  b.from = published_;
  b.to = settled_;
  if (b.to.events - b.from.events > max_batch_events) b.to = {b.from.events + max_batch_events, 0};
  b.watchers = static_cast<std::uint32_t>(std::min<std::size_t>(heard_.size(), net::max_watchers));
  b.last = last && b.to == settled_;
  b.events.assign(events_.begin() + static_cast<std::ptrdiff_t>(b.from.events),
                  events_.begin() + static_cast<std::ptrdiff_t>(b.to.events));
  std::vector<net::Sum> later;
  for (const net::Sum& s : ready_) {
    if (s.at < b.from) continue;
    if (s.at < b.to && b.sums.size() < net::max_sums)
      b.sums.push_back(s);
    else if (!(s.at < b.to))
      later.push_back(s);
  }
  const std::string message = net::write(b, signer_);
  if (message.empty()) return;
  ready_ = std::move(later);
  channel_.publish(net::batch_topic(code_), message, false);
  bytes_ += message.size();
  published_ = b.to;
  ++seq_;
  last_batch_ = now;
}

void Stream::publish_recording(Duration now, bool last) {
  Batch r;
  r.kind = Batch::Kind::recording;
  r.seq = seq_ - 1;
  r.at_ms = ms(now);
  r.to = published_;
  r.watchers = static_cast<std::uint32_t>(std::min<std::size_t>(heard_.size(), net::max_watchers));
  r.last = last;
  r.events.assign(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(published_.events));
  const std::string message = net::write(r, signer_);
  if (message.empty()) return;
  channel_.publish(net::recording_topic(code_), message, true);
  bytes_ += message.size();
  recorded_ = published_;
  recorded_once_ = true;
  last_recording_ = now;
}

void Stream::service(Duration now) {
  net::Message m;
  // No more than so many at a time: a flood of words waits its turn.
  for (int n = 0; n < 1024 && channel_.receive(m); ++n) {
    if (m.topic != net::here_topic(code_)) continue;
    const auto id = net::parse_here(m.payload);
    if (!id || (heard_.size() >= max_counted && !heard_.count(*id))) continue;
    heard_[*id] = now;
  }
  std::erase_if(heard_, [&](const auto& h) { return now - h.second > here_lasts; });
  if (finished_) return;
  // A batch when there is news; an empty one now and then when there is
  // none (a menu waiting for a key), so that spectators know it is so.
  if ((now - last_batch_ >= batch_every && (published_ != settled_ || !ready_.empty())) ||
      now - last_batch_ >= quiet_every)
    publish_batch(now, false);
  // The recording so far, for those who come late, once there is something
  // new in it; the first as soon as there is one.
  if (seq_ > 0 && recorded_ != published_ && (!recorded_once_ || now - last_recording_ >= recording_every))
    publish_recording(now, false);
}

void Stream::finish(Duration now) {
  if (finished_) return;
  // The rest, in batches of their usual size at most, the last saying so.
  for (;;) {
    const bool more = settled_.events - published_.events > max_batch_events;
    const std::uint64_t before = seq_;
    publish_batch(now, !more);
    if (!more || seq_ == before) break;
  }
  // The match is over: its whole recording stays for whoever comes to see it.
  if (seq_ > 0) publish_recording(now, true);
  finished_ = true;
}

// The players' screen.

void Watched::sleep(Duration d) {
  inner_.sleep(d);
  stream_.service(inner_.now());
  if (stream_.watchers() != shown_watchers_) show_status();
}

console::Key Watched::read_key() {
  while (!inner_.key_waiting()) sleep(20ms);
  return inner_.read_key();
}

void Watched::status(const std::string& text) {
  status_ = text;
  show_status();
}

void Watched::show_status() {
  shown_watchers_ = stream_.watchers();
  if (status_.empty() || shown_watchers_ == 0) return inner_.status(status_);
  inner_.status(status_ + " " + console::fill(tr(counted), {std::to_string(shown_watchers_)}));
}

// -------------------------------------------------------------- a spectator

// The spectator's screen: the channel is read in every pause and every wait
// for a key, and the playback's line says that it watches.
class Spectator::Screen : public console::Frontend {
 public:
  explicit Screen(Spectator& s) : s_(s) {}
  void present(const console::Display& d) override { s_.outer_.present(d); }
  console::Key read_key() override {
    while (!key_waiting()) sleep(20ms);
    return s_.outer_.read_key();
  }
  bool key_waiting() override {
    s_.service();
    return s_.outer_.key_waiting();
  }
  void sleep(Duration d) override {
    s_.outer_.sleep(d);
    s_.service();
    pace();
    if (s_.outer_.now() - last_line_ >= line_every) show();
  }
  Duration now() override { return s_.outer_.now(); }
  std::int64_t calendar_seconds() override { return s_.outer_.calendar_seconds(); }
  void notice(const std::string& text) override { s_.outer_.notice(text); }
  void progress(long key, long keys) override { s_.outer_.progress(key, keys); }
  void players(int count) override { s_.outer_.players(count); }
  void status(const std::string& text) override { s_.outer_.status(text); }
  void session_keys(bool work) override { s_.outer_.session_keys(work); }
  void playback_state(const console::PlaybackState& state) override {
    state_ = state;
    show();
  }
  bool keys_arrive_in_pauses() const override { return s_.outer_.keys_arrive_in_pauses(); }

  // A rollback shortens the players' pauses where it came (what they had
  // guessed is played again unseen), which a playback shows whole: so a
  // spectator a little too far behind plays at twice the pace until it is
  // back. Never one its viewer paused, sent back or paced, nor a seek
  // (speed 0).
  void pace() {
    const int base = s_.speed_;
    if (base <= 0 || !state_.active || state_.pace != 0) return;
    const int now = console::settings().speed_percent;
    if (now != base && now != base / 2) return;
    const int want = catch_up() ? base / 2 : base;
    if (want != now) console::set_speed(want);
  }
  bool catch_up() const {
    if (state_.paused || state_.at_end || !s_.behind_) return false;
    return *s_.behind_ > catch_up_from && *s_.behind_ < catch_up_to;
  }

  // The line: what the playback does, how far behind, how many watch.
  void show() {
    last_line_ = s_.outer_.now();
    console::PlaybackState shown = state_;
    const Duration quiet = s_.outer_.now() - s_.last_came_;
    if (!state_.active) {
      shown.active = true;
      shown.text = tr(waiting);
    } else if (s_.started_ && !s_.ended_ && quiet >= silent_after) {
      shown.text = console::fill(tr(silent), {std::to_string(std::chrono::duration_cast<std::chrono::seconds>(quiet).count())});
    } else {
      const auto behind = s_.behind_now();
      const int pace = std::clamp(state_.pace, -3, 4) + 3;
      if (!state_.at_end)
        shown.text = console::fill(tr(state_.paused ? watching_paused : watching),
                                   {pace_names[pace], behind ? tenths(*behind) : "?",
                                    std::to_string(std::max(s_.watchers_, 1))});
    }
    if (shown == last_) return;
    last_ = shown;
    s_.outer_.playback_state(shown);
  }

 private:
  Spectator& s_;
  console::PlaybackState state_, last_;
  Duration last_line_{0};
};

Spectator::Spectator(console::Frontend& screen, Channel& channel, std::string code, const PublicKey& key, std::string id)
    : outer_(screen), screen_(std::make_unique<Screen>(*this)), channel_(channel), code_(std::move(code)), key_(key),
      id_(std::move(id)) {
  channel_.subscribe(net::recording_topic(code_));
  channel_.subscribe(net::batch_topic(code_));
}

Spectator::~Spectator() = default;

void Spectator::service() {
  const Duration now = outer_.now();
  if (now - last_here_ >= here_every) {
    last_here_ = now;
    channel_.publish(net::here_topic(code_), net::write_here(id_), false);
  }
  net::Message m;
  // No more than so many at a time (each is a signature to check): a flood
  // of strangers' messages slows the spectator, never stops its screen.
  for (int n = 0; n < 256 && channel_.receive(m); ++n) {
    const bool batch = m.topic == net::batch_topic(code_), recording = m.topic == net::recording_topic(code_);
    if (!batch && !recording) continue;
    // Anything not signed by the host, or not of the kind its topic says.
    const auto b = net::open(m.payload, key_);
    if (!b || (b->kind == Batch::Kind::batch) != batch) {
      ++dropped_;
      continue;
    }
    if (batch)
      take(*b);
    else
      take_recording(*b);
  }
}

void Spectator::take(const Batch& b) {
  if (!started_ && b.seq == 0 && b.from == Point{}) started_ = true;  // from the very start
  if (started_ && b.seq == next_seq_) {
    // One that does not go on from what is settled claims otherwise.
    if (b.from != point_) {
      ++dropped_;
      return;
    }
    apply(b);
    return drain_early();
  }
  if (started_ && b.seq < next_seq_) {
    ++dropped_;  // out of order, or again
    return;
  }
  // After a gap (or before the start): kept until a recording fills it.
  if (early_.size() < 64) early_.emplace(b.seq, b);
  if (!hears_recordings_) {
    hears_recordings_ = true;
    channel_.subscribe(net::recording_topic(code_));
  }
}

void Spectator::take_recording(const Batch& r) {
  if (started_ && r.seq + 1 <= next_seq_) return;  // nothing new in it
  if (started_) {
    // It must hold what was taken already, as it was.
    const std::size_t n = point_.events;
    if (r.events.size() < n || !std::equal(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(n),
                                            r.events.begin(), [](const Event& a, const Event& e) {
                                              return a.kind == e.kind && a.value == e.value && a.player == e.player;
                                            })) {
      ++dropped_;
      return;
    }
    if (point_.idle > 0 && (r.to.events == n ? r.to.idle < point_.idle : r.events[n].value < point_.idle)) {
      ++dropped_;
      return;
    }
  }
  started_ = true;
  stream_ = r.events;
  if (r.to.idle > 0) stream_.push_back({Event::Idle, static_cast<std::uint32_t>(r.to.idle), 0});
  point_ = r.to;
  next_seq_ = r.seq + 1;
  ended_ = r.last;
  watchers_ = static_cast<int>(r.watchers);
  last_at_ms_ = r.at_ms;
  last_came_ = outer_.now();
  made_.push_back({r.to, r.at_ms});
  // What a late spectator starts from is played at once, unseen.
  releases_.push_back({outer_.now(), r.to});
  live_ = false;
  ++taken_;
  drain_early();
}

void Spectator::apply(const Batch& b) {
  if (point_.idle > 0) stream_.pop_back();  // the open idle run, given again
  stream_.insert(stream_.end(), b.events.begin(), b.events.end());
  if (b.to.idle > 0) stream_.push_back({Event::Idle, static_cast<std::uint32_t>(b.to.idle), 0});
  point_ = b.to;
  ++next_seq_;
  ended_ = b.last;
  watchers_ = static_cast<int>(b.watchers);
  for (const net::Sum& s : b.sums)
    if (sums_.size() < 4096) sums_[s.at] = s.value;
  last_at_ms_ = b.at_ms;
  last_came_ = outer_.now();
  made_.push_back({b.to, b.at_ms});
  while (made_.size() > 2048) made_.pop_front();
  releases_.push_back({outer_.now() + held_back, b.to});
  // A playback paused for long holds back no more than this many: the later
  // hold the points of the earlier.
  while (releases_.size() > 4096) releases_.pop_front();
  live_ = true;
  ++taken_;
}

void Spectator::drain_early() {
  while (!early_.empty() && early_.begin()->first < next_seq_) early_.erase(early_.begin());
  while (!early_.empty() && early_.begin()->first == next_seq_) {
    const Batch b = std::move(early_.begin()->second);
    early_.erase(early_.begin());
    if (b.from != point_) {
      ++dropped_;
      continue;
    }
    apply(b);
  }
  // Following batch after batch, it needs no recording (the most of what the
  // host publishes) until a batch goes missing.
  if (hears_recordings_ && started_ && live_ && early_.empty()) {
    hears_recordings_ = false;
    channel_.unsubscribe(net::recording_topic(code_));
  }
}

// The playback has played all it was given: what was held back long enough.
shell::Session::Growing::Grown Spectator::more(std::vector<Event>& events) {
  // Asked, the playback has played all it was given (a menu's keys, read
  // at once, are no poll).
  if (playing_ < shown_) playing_ = shown_;
  service();
  const Duration now = outer_.now();
  std::optional<Point> to;
  while (!releases_.empty() && releases_.front().at <= now) {
    to = releases_.front().to;
    releases_.pop_front();
  }
  if (!to || !(shown_ < *to)) {
    if (ended_ && releases_.empty() && shown_ == point_) return Grown::never;
    return Grown::no;
  }
  if (shown_.idle > 0) events.pop_back();
  for (std::size_t i = shown_.events; i < to->events; ++i) events.push_back(stream_[i]);
  if (to->idle > 0) events.push_back({Event::Idle, static_cast<std::uint32_t>(to->idle), 0});
  shown_ = *to;
  record();
  return Grown::yes;
}

// --record: the match as it comes, by whole lines of what is final (the
// idle run still open is written once it is), within a recording's limit.
void Spectator::record() {
  if (!record_ || record_cut_) return;
  std::string lines;
  for (; recorded_ < shown_.events; ++recorded_) lines += console::replay::line_of(stream_[recorded_]);
  if (lines.empty()) return;
  if (recorded_bytes_ + lines.size() > console::replay::max_recording_bytes || !record_->append(lines)) {
    record_cut_ = true;
    return;
  }
  recorded_bytes_ += lines.size();
}

// Where the playback stands, and the players' state there to check.
void Spectator::on_poll(int player, shell::Session::Point at) {
  if (player != 1) return;
  Point p = point_of(at);
  // The host names a point by the idle run still open before it; the
  // playback, past a run used up, by the event after.
  const std::vector<Event>& events = session_->events();
  if (p.idle == 0 && p.events > 0 && p.events <= events.size() && events[p.events - 1].kind == Event::Idle)
    p = {p.events - 1, events[p.events - 1].value};
  playing_ = p;
  const auto it = sums_.find(p);
  if (it == sums_.end()) return;
  const bool same = it->second == Match::state_sum();
  sums_.erase(it);
  ++checked_;
  if (!same) {
    desync_ = true;
    throw console::replay::OutOfSync{0};
  }
}

std::optional<Duration> Spectator::behind_now() {
  if (made_.empty()) return behind_;
  // The players left the point shown when the first batch past it was made,
  // by the host's clock; still there, they were at the last batch. And the
  // host's clock now: the last batch's, and the time since it came.
  const auto it = std::upper_bound(made_.begin(), made_.end(), playing_,
                                   [](const Point& p, const auto& m) { return p < m.first; });
  const std::uint64_t left_at = it == made_.end() ? last_at_ms_ : it->second;
  const auto host_now = std::chrono::milliseconds(last_at_ms_) + (outer_.now() - last_came_);
  behind_ = std::max(Duration::zero(), host_now - std::chrono::milliseconds(left_at));
  return behind_;
}

Watching Spectator::watch(shell::Session::Options options) {
  Watching out;
  // Waits until `ready`, or the viewer gives up (q, Esc).
  const auto wait_for = [&](auto ready) {
    while (!ready()) {
      while (outer_.key_waiting()) {
        const console::Key k = outer_.read_key();
        if (!k.extended && k.command == console::Command::none && (k.code == 'q' || k.code == 'Q' || k.code == 27))
          return false;
      }
      screen_->sleep(20ms);
    }
    return true;
  };
  screen_->show();
  // Until the stream begins; and one who comes late starts from the
  // recording retained, which may be a few seconds old: the batches since
  // come first, and then all of it is played unseen at once, to the moment.
  if (!wait_for([&] { return started_; }) || !wait_for([&] { return ended_ || (early_.empty() && live_); })) {
    out.kind = Watching::stopped;
    return out;
  }
  releases_.clear();
  releases_.push_back({outer_.now(), point_});
  // A spectator plays the match at its own pace, on the clock: never the
  // hold on a key that a recording without timings needs.
  options.key_beat = Duration::zero();
  options.take_over_at_end = false;
  options.versus = true;  // a network match is a versus match's recording
  speed_ = options.settings.speed_percent;
  // What a playback would record is what it plays: here what came, written
  // as it comes (record()).
  record_ = std::exchange(options.record, nullptr);
  recorded_bytes_ = console::replay::versus_header.size() + 1;
  shell::Session session(*screen_, options);
  session_ = &session;
  session.on_poll = [this](int player, long long, shell::Session::Point at) { on_poll(player, at); };
  std::vector<Event> start;
  more(start);
  session.follow(std::move(start), *this);
  const shell::Session::Result r = session.run();
  session.finish();
  // A game that ended by itself ends on the screen it stood at: shown, even
  // where it was reached unseen (a spectator who came after the end).
  if (r.kind == shell::Session::Result::ended) outer_.present(console::display());
  out.recording = session.text();
  session_ = nullptr;
  if (desync_ || r.kind == shell::Session::Result::out_of_sync) {
    out.kind = Watching::out_of_sync;
    outer_.notice(tr(not_theirs));
  } else {
    out.kind = r.kind == shell::Session::Result::stopped ? Watching::stopped : Watching::ended;
  }
  return out;
}

}  // namespace netplay::watch
