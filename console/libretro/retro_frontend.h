// console/libretro/: the front end of the libretro core: its coroutine, its
// frame clock and pads, the wire format of its states. It uses the console
// alone; its entry (the libretro C functions) is shell/entry_libretro.cpp.
//
// The host calls once a frame: time moves on by 1/60 s of virtual time, the
// RetroPads' presses arrive as keys, and the game, on a stack of its own,
// runs until it waits past the frame (a sleep) or for a key that has not
// come; then the host gets the picture. Nothing here waits for real.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "console/lcd_image.h"
#include "console/libretro/coroutine.h"

namespace console::libretro {

// Thrown out of a wait when the host drops the game (a state loaded, a
// reset, the core unloaded): the game's stack unwinds to the coroutine's
// body. Derived from nothing, so no handler in the game takes it.
struct Unwind {};

inline constexpr int frames_per_second = 60;
inline constexpr int audio_rate = 48000;
inline constexpr int audio_frames_per_frame = audio_rate / frames_per_second;
// The start of frame `n`, exactly: no drift over hours of frames.
constexpr Duration frame_time(std::uint64_t n) {
  return Duration{static_cast<Duration::rep>(n * 1'000'000 / frames_per_second)};
}

// The RetroPad's buttons, by libretro's ids, as bits of a port's mask.
struct PadButton {
  int id;          // RETRO_DEVICE_ID_JOYPAD_*
  const char* sdl_name;  // the same button in console/gamepad's table
};
// Every button the game reads, in the order their presses are taken.
const std::vector<PadButton>& pad_buttons();
// The key a button gives (console/gamepad's table): player 1's.
Key pad_key(const PadButton& button);

// Presses of the RetroPads as keys: a button's key when it goes down, a held
// arrow repeating as a held key does on a keyboard. All of it in frames, so
// that a state holds it.
struct Pads {
  static constexpr int repeat_delay = 24, repeat_interval = 6;  // frames: 0.4 s, 0.1 s
  struct Port {
    std::uint16_t held = 0;   // the mask of the last frame
    std::uint16_t repeating = 0;  // the arrow held (its bit), 0 for none
    std::uint16_t next_repeat = 0;  // frames until it repeats
    bool operator==(const Port&) const = default;
  };
  Port ports[2];
  // The keys of this frame's masks; port 2 plays player 2 when `players` is 2
  // and nobody otherwise.
  std::vector<Key> step(const std::uint16_t masks[2], int players);
  bool operator==(const Pads&) const = default;
};

// What a state holds of the front end beside the game's recording.
struct Clock {
  std::uint64_t frame = 0;          // frames run so far
  std::int64_t last_event_us = 0;   // the game's clock when it last took an event
  std::int64_t base_seconds = 0;    // the calendar at the game's start, for seeds
  // The match loop's next tick (console::tick_deadline) as the game's last
  // poll found it: the pace it goes on at from there.
  std::optional<std::int64_t> tick_deadline_us;
  bool operator==(const Clock&) const = default;
};

class RetroFrontend : public Frontend {
 public:
  explicit RetroFrontend(std::int64_t base_seconds = 0) { clock_.base_seconds = base_seconds; }

  // The coroutine a new game runs in, which the waits yield from; the keys
  // waiting are dropped with the game before it.
  void attach(Coroutine* game);
  // A frame begins: its time is the game's to run up to, these keys arrive
  // (port 2's only in a versus match).
  void begin_frame(const std::uint16_t masks[2]);
  // A key arrives now (as long as fewer than a keyboard buffer of its
  // player's wait; the session's own keys always).
  void press(const Key& key);
  // Changes whenever the game takes an event (a poll, a key, a seed): the
  // clock then stamps the time, which a state keeps, so that a game played
  // back to that point goes on in step with the frames it was played in.
  std::function<std::uint64_t()> progress_marker;
  // Called with each notice (RetroArch shows it on screen).
  std::function<void(const std::string&)> on_notice;

  // From now on every wait throws Unwind; cleared by restore().
  void drop() { dropping_ = true; }
  // Where a state left the front end: the game restarted from its
  // recording is at the clock's last event until it goes live again.
  void restore(const Clock& clock, const std::deque<Key>& waiting, const Pads& pads);
  Clock clock() const { return clock_; }
  // What the game's last poll found of the match loop's pace.
  void set_tick_deadline(std::optional<Duration> at);
  const std::deque<Key>& waiting() const { return queue_; }
  const Pads& pads() const { return pads_; }
  Duration game_time() const { return game_us_; }

  // The picture of the last frame, 0x00RRGGBB a pixel, lcd_width a row.
  const std::uint32_t* pixels();
  const Display& shown() const { return shown_; }

  void present(const Display& display) override;
  Key read_key() override;
  bool key_waiting() override;
  void sleep(Duration d) override;
  Duration now() override { return game_us_; }
  std::int64_t calendar_seconds() override;
  void notice(const std::string& text) override;
  void playback_state(const PlaybackState& state) override { playing_back_ = state.active; }
  // The game being played says how many play: port 2 is player 2's in a
  // versus match, nobody's against the computer.
  void players(int count) override { players_ = count; }
  // Whether a recording is being played back (the content), not played.
  bool playing_back() const { return playing_back_; }
  // Keys come only at frames, which the game's polls take: the session's
  // steps inside pauses would take them into a queue that no state holds.
  bool keys_arrive_in_pauses() const override { return false; }

 private:
  void stamp();
  void wait_frame();

  Coroutine* game_ = nullptr;
  Clock clock_;
  Duration frame_end_{0};
  Duration game_us_{0};
  std::optional<std::uint64_t> seen_marker_;
  std::deque<Key> queue_;
  Pads pads_;
  bool dropping_ = false;
  bool playing_back_ = false;
  int players_ = 1;
  Display shown_;
  bool picture_stale_ = true;
  std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(lcd_width * lcd_height);
};

}  // namespace console::libretro
