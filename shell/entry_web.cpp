// The web page's program: plays the game on the page's front end, over and
// over (quitting shows the exit screen, then the intro starts again), records
// every game in memory for the page's download and link, and plays back a
// recording the page hands it (a file, or the fragment of a link), after
// which the player carries on from where it stops.
#include <emscripten.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/recording.h"
#include "console/replay.h"
#include "console/web/web_frontend.h"
#include "fight/tuning.h"
#include "shell/page_params.h"
#include "shell/shell.h"

namespace {

namespace replay = console::replay;
using console::web::Page;

// As in the terminal, a key the player stopped for is held for this long in
// a playback, at 100 % speed.
constexpr console::Duration key_beat = std::chrono::milliseconds(300);

// The recording the next game plays back, once the page has handed one over,
// and its name for the messages.
std::optional<std::vector<replay::Event>> pending;
std::string pending_name;
// The recording of the game in progress.
std::unique_ptr<replay::Recorder> recorder;

// Events from a playback while it lasts, then from the player, who is told
// when the game becomes theirs.
class PlaybackThenLive : public console::Input {
 public:
  PlaybackThenLive(replay::Player* playback, console::Input& live, std::string name)
      : playback_(playback), live_(live), name_(std::move(name)) {}
  bool key_waiting() override { return playing() ? playback_->key_waiting() : live_.key_waiting(); }
  int read_raw() override { return playing() ? playback_->read_raw() : live_.read_raw(); }
  std::uint32_t seed() override { return playing() ? playback_->seed() : live_.seed(); }

  bool playing() {
    if (!playback_) return false;
    if (!playback_->done()) return true;
    playback_ = nullptr;
    Page::message(name_ + " played back: the game is yours now");
    return false;
  }

 private:
  replay::Player* playback_;
  console::Input& live_;
  std::string name_;
};

// The page as the game sees it during a playback: its pauses go through the
// viewer, so that q stops the playback at once even where the game reads no
// key (the intro); once the player has the game, the page itself.
class PlaybackScreen : public console::Frontend {
 public:
  PlaybackScreen(Page& page, replay::Viewer& viewer, PlaybackThenLive& input)
      : page_(page), viewer_(viewer), input_(input) {}
  void present(const console::Display& display) override { page_.present(display); }
  console::Key read_key() override { return page_.read_key(); }
  bool key_waiting() override { return page_.key_waiting(); }
  void sleep(console::Duration d) override {
    if (!input_.playing()) return page_.sleep(d);
    viewer_.sleep(d);
    // The viewer lets a zero pause by without the page: the page still has
    // to be given its turn now and then.
    if (d == console::Duration::zero()) page_.sleep(d);
  }
  console::Duration now() override { return page_.now(); }
  std::int64_t calendar_seconds() override { return page_.calendar_seconds(); }

 private:
  Page& page_;
  replay::Viewer& viewer_;
  PlaybackThenLive& input_;
};

shell::PageParams read_params() {
  std::string error;
  const shell::PageParams params = shell::parse_page_params(Page::query(), error);
  if (!error.empty()) Page::message(error);
  return params;
}

void play_one_game(Page& page, const console::Settings& settings) {
  fight::restore_program_start();
  std::optional<replay::Player> playback;
  replay::Viewer viewer(page);
  const std::string name = pending_name;
  if (pending) {
    playback.emplace(std::move(*pending));
    pending.reset();
    playback->viewer = &viewer;
    playback->key_beat = key_beat * settings.speed_percent / 100;
  }
  console::LiveInput live(page, settings.seed);
  PlaybackThenLive input(playback ? &*playback : nullptr, live, name);
  PlaybackScreen screen(page, viewer, input);
  recorder = replay::Recorder::in_memory();
  recorder->record_from(input);
  if (playback) Page::message("Playing back " + name + " \u2014 q stops");
  console::install(playback ? static_cast<console::Frontend&>(screen) : page, settings, recorder.get());
  try {
    shell::main();
    input.playing();  // a playback that ran to the game's very end says so too
  } catch (const console::web::NewGame&) {
  } catch (const replay::Stopped&) {
    Page::message(name + ": playback stopped (q)");
  } catch (const replay::OutOfSync& e) {
    Page::message(name + ": replay out of sync at line " + std::to_string(e.line));
  }
}

}  // namespace

// The page's calls, made while the game waits.
extern "C" {

// The largest recording the page hands over, so that it refuses a larger
// file or link before reading or inflating all of it.
EMSCRIPTEN_KEEPALIVE double gronak_max_recording_bytes() {
  return static_cast<double>(replay::max_recording_bytes);
}

// The recording of the game so far, in the format of --record.
EMSCRIPTEN_KEEPALIVE const char* gronak_recording() {
  static std::string text;
  text = recorder ? recorder->text() : std::string();
  return text.c_str();
}

// Takes a recording to play back as the next game: empty when it parses (the
// page then asks for a new game), else the parser's one-line message.
EMSCRIPTEN_KEEPALIVE const char* gronak_play(const char* name, const char* text, int length) {
  static std::string error;
  error.clear();
  auto events = replay::parse(std::string_view(text, static_cast<std::size_t>(length)), name, error);
  if (events) {
    pending = std::move(*events);
    pending_name = name;
  }
  return error.c_str();
}

}  // extern "C"

int main() {
  const shell::PageParams params = read_params();
  console::Settings settings;
  settings.speed_percent = params.speed_percent;
  settings.seed = params.seed;
  Page page;
  for (;;) play_one_game(page, settings);
}
