// The libretro core's figures (make bench), through its C functions as
// RetroArch calls them, the built gronak_libretro.so opened with dlopen:
// - what one retro_run costs, over a minute of play with the pad (the intro,
//   the menus, bouts) and over a recording played back as content
//   (target: the 99th percentile under 1 ms);
// - retro_unserialize of the state at the end of three bouts (target < 5 ms),
//   and at the end of a whole game;
// - rewind held for 10 s: for each of 600 frames back, what RetroArch does
//   for one, a state loaded and a frame run (target: 60 of them a second).
// usage: gronak_libretro_bench CORE WHOLE_GAME.rec RECORDING.rec
#include <dlfcn.h>
#include <libretro-common/libretro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "console/libretro/state.h"
#include "console/recording/replay.h"

namespace {

namespace lr = console::libretro;
namespace replay = console::replay;
using Clock = std::chrono::steady_clock;

std::uint16_t pads[2] = {0, 0};
bool environment(unsigned cmd, void* data) {
  switch (cmd) {
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      auto* var = static_cast<retro_variable*>(data);
      var->value = std::string(var->key) == "gronak_language" ? "fr" : "1";
      return true;
    }
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      return true;
    default:
      return false;
  }
}
void video(const void*, unsigned, unsigned, size_t) {}
size_t audio(const std::int16_t*, size_t frames) { return frames; }
void poll() {}
std::int16_t input(unsigned port, unsigned device, unsigned, unsigned id) {
  return device == RETRO_DEVICE_JOYPAD && port < 2 ? (pads[port] >> id) & 1 : 0;
}

struct Api {
  decltype(&retro_set_environment) set_environment;
  decltype(&retro_set_video_refresh) set_video_refresh;
  decltype(&retro_set_audio_sample_batch) set_audio_sample_batch;
  decltype(&retro_set_input_poll) set_input_poll;
  decltype(&retro_set_input_state) set_input_state;
  decltype(&retro_init) init;
  decltype(&retro_deinit) deinit;
  decltype(&retro_load_game) load_game;
  decltype(&retro_unload_game) unload_game;
  decltype(&retro_run) run;
  decltype(&retro_serialize_size) serialize_size;
  decltype(&retro_serialize) serialize;
  decltype(&retro_unserialize) unserialize;
} api;

template <class F>
void bind(void* so, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(so, name));
  if (!f) {
    std::fprintf(stderr, "no %s in the core\n", name);
    std::exit(1);
  }
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
  double median, p99, worst;
};
Figures figures(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return {t[t.size() / 2], t[std::min(t.size() - 1, t.size() * 99 / 100)], t.back()};
}

void start(const retro_game_info* content) {
  api.set_environment(environment);
  api.set_video_refresh(video);
  api.set_audio_sample_batch(audio);
  api.set_input_poll(poll);
  api.set_input_state(input);
  api.init();
  api.load_game(content);
}
void stop() {
  api.unload_game();
  api.deinit();
}

// A minute of play: the intro, then Start, steps and strikes, a press every
// few frames, as a player's thumbs give them.
std::uint16_t thumbs(int frame) {
  constexpr std::uint16_t start_button = 1u << RETRO_DEVICE_ID_JOYPAD_START;
  constexpr std::uint16_t pattern[] = {1u << RETRO_DEVICE_ID_JOYPAD_RIGHT, 1u << RETRO_DEVICE_ID_JOYPAD_B,
                                       1u << RETRO_DEVICE_ID_JOYPAD_A,     1u << RETRO_DEVICE_ID_JOYPAD_LEFT,
                                       1u << RETRO_DEVICE_ID_JOYPAD_Y,     start_button};
  if (frame < 360 || frame % 6 >= 2) return 0;
  return pattern[(frame / 6) % 6];
}

std::vector<double> timed_frames(int frames, bool play) {
  std::vector<double> t;
  for (int f = 0; f < frames; ++f) {
    pads[0] = play ? thumbs(f) : 0;
    const auto a = Clock::now();
    api.run();
    t.push_back(ms(Clock::now() - a));
  }
  return t;
}

// The recording up to the `bouts`-th bout's end: up to the seed of the next.
std::string first_bouts(const std::vector<replay::Event>& events, int bouts) {
  int seeds = 0;
  std::vector<replay::Event> cut;
  for (const replay::Event& e : events) {
    if (e.kind == replay::Event::Seed && ++seeds > bouts) break;
    cut.push_back(e);
  }
  return replay::text_of(cut);
}

std::vector<std::uint8_t> state_of(const std::string& recording) {
  lr::State s;
  s.version = "1.0.0";
  s.clock.frame = 1'000'000;
  s.clock.last_event_us = lr::frame_time(s.clock.frame).count();
  s.recording = recording;
  std::vector<std::uint8_t> bytes(lr::state_bytes);
  if (!lr::write_state(s, bytes)) std::exit(1);
  return bytes;
}

void unserialize_figures(const char* what, const std::string& recording) {
  const std::vector<std::uint8_t> bytes = state_of(recording);
  std::vector<double> t;
  for (int i = 0; i < 30; ++i) {
    const auto a = Clock::now();
    const bool taken = api.unserialize(bytes.data(), bytes.size());
    t.push_back(ms(Clock::now() - a));
    if (!taken) {
      std::printf("%s: the state was refused\n", what);
      return;
    }
  }
  const Figures f = figures(t);
  std::printf("retro_unserialize, %s (%zu bytes of recording): median %.3f ms, worst %.3f ms of 30\n", what,
              recording.size(), f.median, f.worst);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: gronak_libretro_bench CORE WHOLE_GAME.rec RECORDING.rec\n");
    return 2;
  }
  void* so = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!so) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  bind(so, api.set_environment, "retro_set_environment");
  bind(so, api.set_video_refresh, "retro_set_video_refresh");
  bind(so, api.set_audio_sample_batch, "retro_set_audio_sample_batch");
  bind(so, api.set_input_poll, "retro_set_input_poll");
  bind(so, api.set_input_state, "retro_set_input_state");
  bind(so, api.init, "retro_init");
  bind(so, api.deinit, "retro_deinit");
  bind(so, api.load_game, "retro_load_game");
  bind(so, api.unload_game, "retro_unload_game");
  bind(so, api.run, "retro_run");
  bind(so, api.serialize_size, "retro_serialize_size");
  bind(so, api.serialize, "retro_serialize");
  bind(so, api.unserialize, "retro_unserialize");
  std::string error;
  const auto whole = replay::load(argv[2], error);
  const auto text = replay::read_recording(argv[3], error);
  if (!whole || !text) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  start(nullptr);
  Figures f = figures(timed_frames(3600, true));
  std::printf("retro_run over a minute of play with the pad: median %.4f ms, 99th percentile %.4f ms, worst %.3f ms\n",
              f.median, f.p99, f.worst);
  std::vector<std::uint8_t> bytes(api.serialize_size());
  std::vector<double> saves;
  for (int i = 0; i < 30; ++i) {
    const auto a = Clock::now();
    api.serialize(bytes.data(), bytes.size());
    saves.push_back(ms(Clock::now() - a));
  }
  f = figures(saves);
  std::printf("retro_serialize after that minute: median %.3f ms, worst %.3f ms of 30 (a state is %zu bytes)\n",
              f.median, f.worst, bytes.size());
  stop();

  retro_game_info content{argv[3], text->data(), text->size(), nullptr};
  start(&content);
  f = figures(timed_frames(3600 * 3, false));
  std::printf("retro_run playing %s back: median %.4f ms, 99th percentile %.4f ms, worst %.3f ms\n", argv[3], f.median,
              f.p99, f.worst);
  stop();

  start(nullptr);
  unserialize_figures("the end of three bouts (levels 1 to 3)", first_bouts(*whole, 3));
  // All of it but the key that leaves the exit screen: the game is over
  // after it, and a state of a game over is none.
  unserialize_figures("a whole game, at its exit screen", replay::text_of({whole->begin(), whole->end() - 1}));

  // Rewind held for 10 s: 600 frames of a bout saved as they are played,
  // then, newest first, each loaded and a frame run, as RetroArch does.
  unserialize_figures("(back to) the end of three bouts", first_bouts(*whole, 3));
  std::vector<std::vector<std::uint8_t>> ring;
  for (int frame = 0; frame < 600; ++frame) {
    pads[0] = thumbs(360 + frame);
    api.run();
    ring.emplace_back(api.serialize_size());
    api.serialize(ring.back().data(), ring.back().size());
  }
  pads[0] = 0;
  std::vector<double> steps;
  const auto all = Clock::now();
  for (auto it = ring.rbegin(); it != ring.rend(); ++it) {
    const auto a = Clock::now();
    api.unserialize(it->data(), it->size());
    api.run();
    steps.push_back(ms(Clock::now() - a));
  }
  const double total = ms(Clock::now() - all);
  f = figures(steps);
  std::printf("rewind held for 10 s (600 frames back, a state loaded and a frame run each): %.1f ms in all, "
              "median %.3f ms, worst %.3f ms a frame: %.0f frames a second at the worst\n",
              total, f.median, f.worst, 1000.0 / f.worst);
  stop();
  return 0;
}
