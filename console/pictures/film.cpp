#include "console/pictures/film.h"

#include <algorithm>
#include <optional>

#include "console/console.h"

namespace console::film {
namespace {

// What a playback is played on: shows nothing, and time is a counter.
class Nowhere : public Frontend {
 public:
  void present(const Display&) override {}
  Key read_key() override { return {}; }
  bool key_waiting() override { return false; }
  void sleep(Duration) override {}
  Duration now() override { return Duration{0}; }
  std::int64_t calendar_seconds() override { return 1'040'000'000; }
};

// Thrown once a film has all it wants, to stop the playback there; derived
// from nothing, so that no handler in the game takes it.
struct Enough {};

// The console's front end and the player's viewer in one: pauses and the
// holds of the keys the player stopped for move its clock; every picture
// presented is compared with the one on screen.
class Camera : public replay::Viewer {
 public:
  explicit Camera(Frontend& nowhere) : Viewer(nowhere) {}

  Timeline* timeline = nullptr;
  std::optional<Span> span;
  gif::Assembler* out = nullptr;

  void present(const Display& display) override {
    settle();
    // A bout that nobody plays presents the same screen on every tick:
    // drawn once, not hours of times over.
    if (presented_ && same_picture(*presented_, display)) return;
    presented_ = display;
    picture(render_lcd(display));
  }
  Key read_key() override { return {}; }  // keys come from the player
  bool key_waiting() override { return false; }
  // A sleep right after a key is read, before anything is shown, is the
  // player's hold on it: the game's own pauses show the screen first.
  void sleep(Duration d) override {
    clock_ += d;
    settle();
  }
  void check() override { settle(); }
  Duration now() override { return clock_; }
  std::int64_t calendar_seconds() override { return 1'040'000'000; }

  void key_read(int code) {
    ++keys_read_;
    if (out && keys_read_ == span->from_key) start_film();  // on this key's screen
    if (out && keys_read_ == span->to_key) to_read_ = true;
    if (!timeline) return;
    // The second code of an arrow belongs to the press its 0 began.
    const bool second = lead_;
    lead_ = !lead_ && code == 0;
    KeyTimes key;
    key.shown = second ? timeline->keys.back().shown : std::max(start_, last_done_);
    timeline->keys.push_back(key);
    pending_ = true;
  }

  // The playback is over: its last screen is the console's, shown or not.
  void finish() {
    settle();
    const LcdImage last = render_lcd(console::display());
    if (timeline) timeline->length = clock_;
    if (!out) return;
    // A cut by keys ends once its last key took effect, before anything drawn since.
    if (clock_ < span->to && !span->to_key) picture(last);
    start_film();
    out->end(std::min(clock_, span->to) - span->from);
  }

  // The playback has reached the end of the span.
  void stop_at_end_of_span() {
    start_film();
    out->end(span->to - span->from);
  }

 private:
  void settle() {
    if (!pending_) return;
    pending_ = false;
    timeline->keys.back().done = last_done_ = clock_;
  }

  void picture(const LcdImage& image) {
    if (shown_ && image == *shown_) return;
    if (out) {
      // A cut by keys goes on at `to` until its last key is read.
      const bool past = span->to_key ? clock_ > span->to || (clock_ == span->to && to_read_) : clock_ >= span->to;
      if (past) throw Enough{};
      // By time, the film starts with the picture on screen at `from`.
      if (!started_ && !span->from_key && clock_ > span->from) start_film();
      if (started_) out->show(image, clock_ - span->from);
    }
    shown_ = image;
    start_ = clock_;
  }

  // The picture on screen when the film starts opens it.
  void start_film() {
    if (started_ || !shown_) return;
    started_ = true;
    out->show(*shown_, Duration{0});
  }

  Duration clock_{0};
  std::optional<Display> presented_;  // the last display drawn, as it was
  std::optional<LcdImage> shown_;     // on screen now
  Duration start_{0};              // since when
  Duration last_done_{0};
  bool pending_ = false;  // a key was read: when it takes effect is yet to come
  bool lead_ = false;     // the last key read was the 0 of an arrow
  bool started_ = false;
  long keys_read_ = 0;
  bool to_read_ = false;  // the cut's last key has been read
};

replay::Outcome play(const std::vector<replay::Event>& events, const std::function<void()>& game,
                     Duration key_beat, Camera& camera) {
  replay::Player player(events);
  player.viewer = &camera;
  player.key_beat = key_beat;
  player.on_key = [&camera](long long, int code, int /*player*/) { camera.key_read(code); };
  Settings at_one_x;  // speed 100
  install(camera, at_one_x, &player);
  replay::Outcome outcome{replay::Outcome::Complete};
  try {
    game();
    if (!player.done()) outcome = {replay::Outcome::OutOfSync, player.next_line()};
    camera.finish();
  } catch (const replay::Finished&) {
    camera.finish();
  } catch (const replay::OutOfSync& e) {
    outcome = {replay::Outcome::OutOfSync, e.line};
  } catch (const Enough&) {
    camera.stop_at_end_of_span();
  }
  // The camera and the player die with the caller's frame: leave the
  // console on a front end that outlives them.
  static Nowhere parked;
  install(parked);
  return outcome;
}

}  // namespace

replay::Outcome measure(const std::vector<replay::Event>& events, const std::function<void()>& game,
                        Duration key_beat, Timeline& timeline) {
  Nowhere nowhere;
  Camera camera(nowhere);
  timeline = {};
  camera.timeline = &timeline;
  return play(events, game, key_beat, camera);
}

replay::Outcome shoot(const std::vector<replay::Event>& events, const std::function<void()>& game,
                      Duration key_beat, Span span, gif::Assembler& out) {
  Nowhere nowhere;
  Camera camera(nowhere);
  camera.span = span;
  camera.out = &out;
  return play(events, game, key_beat, camera);
}

}  // namespace console::film
