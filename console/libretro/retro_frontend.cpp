#include "console/libretro/retro_frontend.h"

#include <libretro-common/libretro.h>

#include <algorithm>
#include <exception>
#include <string_view>

#include "console/gamepad.h"
#include "console/keymap.h"

namespace console::libretro {
namespace {

// The RetroPad's face buttons sit where a game controller's do: B at the
// bottom (SDL's "a"), A on the right ("b"), Y on the left ("x"), X on top
// ("y"); so each plays what the window's pads play there.
const std::vector<PadButton> button_table = {
    {RETRO_DEVICE_ID_JOYPAD_UP, "dpup"},       {RETRO_DEVICE_ID_JOYPAD_DOWN, "dpdown"},
    {RETRO_DEVICE_ID_JOYPAD_LEFT, "dpleft"},   {RETRO_DEVICE_ID_JOYPAD_RIGHT, "dpright"},
    {RETRO_DEVICE_ID_JOYPAD_B, "a"},           {RETRO_DEVICE_ID_JOYPAD_A, "b"},
    {RETRO_DEVICE_ID_JOYPAD_Y, "x"},           {RETRO_DEVICE_ID_JOYPAD_X, "y"},
    {RETRO_DEVICE_ID_JOYPAD_START, "start"},   {RETRO_DEVICE_ID_JOYPAD_SELECT, "back"},
    {RETRO_DEVICE_ID_JOYPAD_L, "leftshoulder"}, {RETRO_DEVICE_ID_JOYPAD_R, "rightshoulder"},
};

}  // namespace

const std::vector<PadButton>& pad_buttons() { return button_table; }

Key pad_key(const PadButton& b) {
  for (const gamepad::Button& g : gamepad::buttons())
    if (std::string_view(g.sdl_name) == b.sdl_name) return g.key;
  return {};
}

std::vector<Key> Pads::step(const std::uint16_t masks[2], int players) {
  std::vector<Key> keys;
  for (int p = 0; p < 2; ++p) {
    Port& port = ports[p];
    const std::uint16_t now = p < players ? masks[p] : 0;
    const int player = players == 2 ? p + 1 : 1;
    for (const PadButton& b : button_table) {
      const auto bit = static_cast<std::uint16_t>(1u << b.id);
      Key key = pad_key(b);
      key.player = player;
      if ((now & bit) && !(port.held & bit)) {
        keys.push_back(key);
        if (key.extended) {
          // The arrow pressed last is the one that repeats.
          port.repeating = bit;
          port.next_repeat = repeat_delay;
        }
      } else if ((now & bit) && port.repeating == bit && --port.next_repeat == 0) {
        keys.push_back(key);
        port.next_repeat = repeat_interval;
      }
    }
    if (!(now & port.repeating)) port.repeating = 0, port.next_repeat = 0;
    port.held = now;
  }
  return keys;
}

void RetroFrontend::begin_frame(const std::uint16_t masks[2]) {
  ++clock_.frame;
  frame_end_ = frame_time(clock_.frame);
  for (const Key& k : pads_.step(masks, players_)) press(k);
}

void RetroFrontend::attach(Coroutine* game) {
  game_ = game;
  dropping_ = false;
  seen_marker_.reset();
  queue_.clear();
}

void RetroFrontend::press(const Key& key) {
  if (room_for(queue_, key)) queue_.push_back(key);
}

void RetroFrontend::restore(const Clock& clock, const std::deque<Key>& waiting, const Pads& pads) {
  clock_ = clock;
  frame_end_ = frame_time(clock_.frame);
  game_us_ = Duration{clock_.last_event_us};
  seen_marker_.reset();
  queue_ = waiting;
  pads_ = pads;
  dropping_ = false;
}

void RetroFrontend::set_tick_deadline(std::optional<Duration> at) {
  clock_.tick_deadline_us.reset();
  if (at) clock_.tick_deadline_us = at->count();
}

void RetroFrontend::stamp() {
  if (!progress_marker) return;
  const std::uint64_t marker = progress_marker();
  if (seen_marker_ == marker) return;
  seen_marker_ = marker;
  clock_.last_event_us = game_us_.count();
}

// Back to the host until the next frame; a game being dropped unwinds
// instead (but never from a destructor already unwinding it).
void RetroFrontend::wait_frame() {
  if (dropping_ && std::uncaught_exceptions() == 0) throw Unwind{};
  if (!game_ || Coroutine::current() != game_) throw Unwind{};
  game_->yield();
  if (dropping_ && std::uncaught_exceptions() == 0) throw Unwind{};
}

void RetroFrontend::present(const Display& display) {
  stamp();
  if (!same_picture(display, shown_)) picture_stale_ = true;
  shown_ = display;
}

Key RetroFrontend::read_key() {
  stamp();
  while (queue_.empty()) {
    if (dropping_ && std::uncaught_exceptions() > 0) return Key{keycode::esc, false};
    // Waiting, the game's time keeps up with the frames: the key that comes
    // arrives at the start of its frame.
    game_us_ = std::max(game_us_, frame_end_);
    wait_frame();
  }
  const Key k = queue_.front();
  queue_.pop_front();
  return k;
}

bool RetroFrontend::key_waiting() {
  stamp();
  if (dropping_ && std::uncaught_exceptions() == 0) throw Unwind{};
  return !queue_.empty();
}

void RetroFrontend::sleep(Duration d) {
  stamp();
  if (d > Duration::zero()) game_us_ += d;
  while (game_us_ > frame_end_) {
    if (dropping_ && std::uncaught_exceptions() > 0) return;
    wait_frame();
  }
}

std::int64_t RetroFrontend::calendar_seconds() {
  return clock_.base_seconds + std::chrono::duration_cast<std::chrono::seconds>(game_us_).count();
}

void RetroFrontend::notice(const std::string& text) {
  if (on_notice) on_notice(text);
}

const std::uint32_t* RetroFrontend::pixels() {
  if (picture_stale_) {
    picture_stale_ = false;
    const LcdImage image = render_lcd(shown_);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) pixels_[i] = image.pixels[i] ? lcd_dark_rgb : lcd_light_rgb;
  }
  return pixels_.data();
}

}  // namespace console::libretro
