#include "console/window/window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <optional>
#include <thread>

#include "console/gamepad.h"
#include "console/lcd_image.h"
#include "console/png.h"
#include "console/window/window_keys.h"

namespace console::window {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* title_text = "GRONAK";
// How long the title names a screenshot just written.
constexpr milliseconds title_notice = milliseconds(3000);
// Pads are read this often while one is plugged in, and SDL is asked for pads
// plugged in this often while none is: SDL's own reading would wake it a
// thousand times a second.
constexpr int pad_poll_ms = 8;
constexpr int hotplug_poll_ms = 500;
// An arrow held on a pad repeats, as a held key does on a keyboard.
constexpr milliseconds repeat_delay = milliseconds(400);
constexpr milliseconds repeat_interval = milliseconds(100);
// The first number tried for F12's files, and the last.
constexpr int first_shot = 1, last_shot = 9999;

// The hints that keep a 128 x 64 picture from loading a whole GL stack, and
// keep it sharp; each only where the user has not set it.
struct Hint {
  const char* name;
  const char* value;
};
constexpr Hint hints[] = {
    {SDL_HINT_RENDER_DRIVER, "software"},
    {SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"},
    {SDL_HINT_RENDER_SCALE_QUALITY, "0"},
    {SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0"},
};

std::uint32_t argb(std::uint32_t rgb) { return 0xFF000000u | rgb; }

}  // namespace

struct Window::Impl {
  Settings settings;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  LcdImage shown_image;
  bool has_shown = false;
  std::deque<Key> keys;
  bool closed = false;
  bool fullscreen = false;
  std::optional<Clock::time_point> title_until;
  std::string title = title_text;

  bool pads_up = false;
  Clock::time_point last_pad_update;
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  std::array<std::optional<Key>, SDL_CONTROLLER_BUTTON_MAX> button_keys{};
  struct StickAxis {
    SDL_GameControllerAxis axis;
    int sign;
    Key key;
  };
  std::vector<StickAxis> stick_axes;
  // Per pad and stick direction: pushed past the threshold.
  std::map<std::pair<SDL_JoystickID, int>, bool> stick_held;
  // Arrows held down, by pad and source (a button, or stick_source + a
  // direction of the stick), with the time of their next repeat.
  static constexpr int stick_source = 1000;
  struct Held {
    Key key;
    Clock::time_point next;
  };
  std::map<std::pair<SDL_JoystickID, int>, Held> held_arrows;

  void press_pad(SDL_JoystickID pad, int source, Key key) {
    keys.push_back(key);
    if (key.extended) held_arrows[{pad, source}] = {key, Clock::now() + repeat_delay};
  }
  void release_pad(SDL_JoystickID pad, int source) { held_arrows.erase({pad, source}); }
  void repeat_arrows() {
    const auto now = Clock::now();
    for (auto& [source, held] : held_arrows)
      if (held.next <= now) {
        keys.push_back(held.key);
        held.next = now + repeat_interval;
      }
  }

  ~Impl() {
    for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  bool make_texture(std::string& error) {
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, lcd_width,
                                lcd_height);
    if (!texture) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return true;
  }

  // Draws the display into the back buffer: the case colour all round, the
  // LCD in the middle at a whole scale.
  void draw(const Display& display) { draw(render_lcd(display)); }
  void draw(const LcdImage& image) {
    std::array<std::uint32_t, lcd_width * lcd_height> pixels;
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = argb(image.pixels[i] ? lcd_dark_rgb : lcd_light_rgb);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), lcd_width * 4);
    SDL_SetRenderDrawColor(renderer, case_rgb >> 16, (case_rgb >> 8) & 0xFF, case_rgb & 0xFF, 0xFF);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  }

  // Most frames of a bout repeat the one before: those cost one render_lcd.
  void show(const Display& display) {
    const LcdImage image = render_lcd(display);
    if (has_shown && image == shown_image) return;
    shown_image = image;
    has_shown = true;
    paint();
  }

  void paint() {
    draw(shown_image);
    SDL_RenderPresent(renderer);
  }

  void redraw() { paint(); }

  void set_title(const std::string& t) {
    title = t;
    SDL_SetWindowTitle(window, t.c_str());
  }

  // F12: the LCD at the chosen scale, to the first free gronak-NNNN.png.
  void screenshot() {
    const LcdImage& image = shown_image;
    std::string error;
    for (int n = first_shot; n <= last_shot; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "gronak-%04d.png", n);
      if (::access(name, F_OK) == 0) continue;
      if (write_png(name, image, settings.screenshot_scale, false, error)) {
        notice(std::string(title_text) + " - " + name);
        return;
      }
      // Taken between the look and the write: try the next number.
      if (::access(name, F_OK) == 0) continue;
      break;
    }
    if (error.empty()) error = "no free name from gronak-0001.png to gronak-9999.png";
    notice(std::string(title_text) + " - " + error);
  }

  void notice(const std::string& text) {
    set_title(text);
    title_until = Clock::now() + title_notice;
  }

  // The game controller subsystem comes up after the first frame, so the
  // window shows at once; pads already plugged in then announce themselves.
  void start_pads() {
    if (pads_up) return;
    pads_up = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;  // the keyboard still plays
    for (const gamepad::Button& b : gamepad::buttons()) {
      const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(b.sdl_name);
      if (button != SDL_CONTROLLER_BUTTON_INVALID) button_keys[button] = b.key;
    }
    for (const gamepad::StickDirection& s : gamepad::stick()) {
      const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(s.sdl_axis);
      if (axis != SDL_CONTROLLER_AXIS_INVALID) stick_axes.push_back({axis, s.sign, s.key});
    }
  }

  void on_stick(SDL_JoystickID pad, SDL_GameControllerAxis axis, int value) {
    for (std::size_t i = 0; i < stick_axes.size(); ++i) {
      const StickAxis& s = stick_axes[i];
      if (s.axis != axis) continue;
      bool& held = stick_held[{pad, static_cast<int>(i)}];
      const int along = value * s.sign;
      if (!held && along >= gamepad::stick_press) {
        held = true;
        press_pad(pad, stick_source + static_cast<int>(i), s.key);
      } else if (held && along < gamepad::stick_release) {
        held = false;
        release_pad(pad, stick_source + static_cast<int>(i));
      }
    }
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          redraw();
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET: {
        std::string error;
        if (make_texture(error)) redraw();
        break;
      }
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F11) {
          if (!e.key.repeat) {
            fullscreen = !fullscreen;
            SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          }
        } else if (e.key.keysym.sym == SDLK_F12) {
          if (!e.key.repeat) screenshot();
        } else if (const auto key = key_for_keydown(e.key.keysym.sym)) {
          keys.push_back(*key);
        }
        break;
      case SDL_TEXTINPUT:
        for (const Key& k : keys_for_text(e.text.text)) keys.push_back(k);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
          const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
          if (pads.count(id))
            SDL_GameControllerClose(pad);  // announced twice: keep one
          else
            pads[id] = pad;
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (const auto it = pads.find(e.cdevice.which); it != pads.end()) {
          SDL_GameControllerClose(it->second);
          pads.erase(it);
        }
        std::erase_if(held_arrows, [&](const auto& h) { return h.first.first == e.cdevice.which; });
        std::erase_if(stick_held, [&](const auto& h) { return h.first.first == e.cdevice.which; });
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        if (e.cbutton.button < button_keys.size() && button_keys[e.cbutton.button])
          press_pad(e.cbutton.which, e.cbutton.button, *button_keys[e.cbutton.button]);
        break;
      case SDL_CONTROLLERBUTTONUP:
        release_pad(e.cbutton.which, e.cbutton.button);
        break;
      case SDL_CONTROLLERAXISMOTION:
        on_stick(e.caxis.which, static_cast<SDL_GameControllerAxis>(e.caxis.axis), e.caxis.value);
        break;
      default:
        break;
    }
  }

  // Waits up to `timeout_ms` (-1: as long as it takes) for events and takes
  // every one that is there. Throws Closed once the window is closed.
  void take_events(int timeout_ms) {
    start_pads();
    int wait = pads.empty() ? hotplug_poll_ms : pad_poll_ms;
    if (timeout_ms >= 0) wait = std::min(wait, timeout_ms);
    if (title_until) {
      const auto left = std::chrono::duration_cast<milliseconds>(*title_until - Clock::now()).count();
      wait = std::clamp(static_cast<int>(left) + 1, 0, wait);
    }
    SDL_Event e;
    if (wait > 0 ? SDL_WaitEventTimeout(&e, wait) : SDL_PollEvent(&e)) handle(e);
    // Reads the pads and notices pads plugged in or out; with none plugged
    // in, only every hotplug_poll_ms, however often the game polls.
    const auto now = Clock::now();
    if (pads_up && (!pads.empty() || now - last_pad_update >= milliseconds(hotplug_poll_ms))) {
      last_pad_update = now;
      SDL_GameControllerUpdate();
    }
    while (SDL_PollEvent(&e)) handle(e);
    repeat_arrows();
    if (title_until && Clock::now() >= *title_until) {
      title_until.reset();
      set_title(title_text);
    }
    if (closed) throw Closed{};
  }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::open(const Settings& settings, std::string& error) {
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    error = "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  for (const Hint& h : hints) SDL_SetHint(h.name, h.value);  // an environment variable wins
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  impl->window = SDL_CreateWindow(title_text, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  lcd_width * start_scale, lcd_height * start_scale, SDL_WINDOW_RESIZABLE);
  if (impl->window) impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
  if (!impl->renderer) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(impl->window, lcd_width, lcd_height);
  SDL_RenderSetLogicalSize(impl->renderer, lcd_width, lcd_height);
  SDL_RenderSetIntegerScale(impl->renderer, SDL_TRUE);
  std::string why;
  if (!impl->make_texture(why)) {
    error = "cannot open a window: " + why;
    return nullptr;
  }
  // The glass before the game's first frame, not whatever was there.
  impl->paint();
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

void Window::present(const Display& display) { impl_->show(display); }

Key Window::read_key() {
  while (impl_->keys.empty()) impl_->take_events(-1);
  const Key k = impl_->keys.front();
  impl_->keys.pop_front();
  return k;
}

bool Window::key_waiting() {
  impl_->take_events(0);
  return !impl_->keys.empty();
}

void Window::sleep(Duration d) {
  const auto until = Clock::now() + d;
  for (;;) {
    const auto left = std::chrono::duration_cast<Duration>(until - Clock::now());
    if (left <= Duration::zero()) return;
    if (left < milliseconds(1)) {
      // Below the event wait's resolution.
      std::this_thread::sleep_for(left);
      return;
    }
    impl_->take_events(static_cast<int>(std::chrono::duration_cast<milliseconds>(left).count()));
  }
}

Duration Window::now() { return std::chrono::duration_cast<Duration>(Clock::now().time_since_epoch()); }

std::int64_t Window::calendar_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

void Window::notice(const std::string& text) { impl_->notice(std::string(title_text) + " - " + text); }

std::vector<std::uint32_t> Window::draw_and_read(const Display& display, int& width, int& height) {
  impl_->draw(display);
  const int s = scale();
  width = lcd_width * s;
  height = lcd_height * s;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0)
    return {};
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
  // Put the back buffer on screen too, so that the window is left as drawn.
  SDL_RenderPresent(impl_->renderer);
  return pixels;
}

int Window::scale() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
  return std::max(1, std::min(w / lcd_width, h / lcd_height));
}

std::string Window::title() const { return impl_->title; }

}  // namespace console::window
