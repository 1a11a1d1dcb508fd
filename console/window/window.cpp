#include "console/window/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/language/catalogue.h"
#include "console/font.h"
#include "console/gamepad.h"
#include "console/keymap.h"
#include "console/lcd_image.h"
#include "console/one_line.h"
#include "console/pictures/png.h"
#include "console/window/icon.h"
#include "console/window/window_keys.h"
#include "console/window/window_signals.h"
#include "console/window/x11_errors.h"
#include "console/window/x11_probe.h"

namespace console::window {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* title_text = "GRONAK";
// Until the player first opens the legend, the title says where it is.
constexpr const char* title_hint = M_("F1 : les touches");
// The window's class (X11) and app id (Wayland): the desktop entry's
// StartupWMClass, so that docks put the window under its launcher.
constexpr const char* app_class = "org.example.gronak";
// The icon the window sets on itself, of those drawn for the desktop.
constexpr int window_icon_size = 128;
// While the window is minimised the game stands still; it looks this often
// for the window coming back, a close or a signal.
constexpr int minimised_poll_ms = 100;
// The keys the window adds to the terminal's, for the legend strip; in a
// playback, those that still mean something beside the playback's own.
// Entries "key:what" parted by blanks, each at most a row of the LCD.
constexpr const char* window_legend = M_(
    "fleches:bouger F1:touches F2:sauver F3:revenir F4:charger F6:F6 F9:GIF-de-30s Maj+F9:GIF-du-tout "
    "F11:plein-ecran F12:capture");
// In a versus match the arrows are player 2's, named on that player's row.
constexpr const char* window_versus_legend = M_(
    "F1:touches F2:sauver F3:revenir F4:charger F6:F6 F9:GIF-de-30s Maj+F9:GIF-du-tout F11:plein-ecran F12:capture");
constexpr const char* window_playback_legend =
    M_("F1:touches F9:GIF-de-30s Maj+F9:GIF-du-tout F11:plein-ecran F12:capture");
// In a network match, whose session takes neither F2 to F4 nor F9 (both
// sides play one game, which no side goes back in or stops to film alone).
constexpr const char* window_network_legend = M_("fleches:bouger F1:touches F6:F6 F11:plein-ecran F12:capture");
// Pixels of case colour between the LCD and the legend strip.
constexpr int strip_gap = 4;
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
    // Our own handlers end the game by the signal, after the recording.
    {SDL_HINT_NO_SIGNAL_HANDLERS, "1"},
};

// The display drivers that show a window to someone, in SDL's own order:
// its offscreen and dummy ones show nothing, and count only when the user
// names them.
constexpr const char* seen_drivers[] = {"x11", "wayland"};

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// An X display across a network that has not answered in this time, one
// way or the other, counts as none: it answers in a few round trips.
constexpr milliseconds display_deadline = milliseconds(3000);

// The displays that were tried, for a message: "DISPLAY ':9'" and the like.
std::string displays_tried() {
  std::string out;
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
    if (set(name)) out += std::string(out.empty() ? "" : " or ") + name + " '" + one_line(std::getenv(name)) + "'";
  return out;
}

// SDL_VIDEODRIVER names the driver, among the several it may list, parted
// by commas.
bool named_driver(const char* driver) {
  if (!set("SDL_VIDEODRIVER")) return false;
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "," + text + ",";
  };
  return lower(std::getenv("SDL_VIDEODRIVER")).find(lower(driver)) != std::string::npos;
}

bool usable_driver(const char* driver) {
  if (!driver) return false;
  for (const char* d : seen_drivers)
    if (SDL_strcasecmp(driver, d) == 0) return true;
  return named_driver(driver);
}

// SDL tries X11 first where DISPLAY is set, unless the user names other
// drivers only.
bool x11_tried() { return set("DISPLAY") && (!set("SDL_VIDEODRIVER") || named_driver("x11")); }

// Runs `opens` with standard error shut: the display libraries it tries say
// in several lines of their own what our one line says.
template <typename Opens>
auto quietly(Opens opens) {
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  const auto result = opens();
  if (saved >= 0) {
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
  if (null >= 0) ::close(null);
  return result;
}

std::string hinted_title() { return std::string(title_text) + " - " + tr(title_hint); }

// The legend strip's rows: the terminal's legend for `players` players and
// the window's own keys (or a playback's), parted at blanks into rows of the
// LCD's width; each line of a legend of several (a versus match's) begins a
// row, and the window's own keys follow its last line on a row of their own.
std::vector<std::string> strip_rows(bool playback, int players, bool session_keys) {
  std::vector<std::string> rows;
  const char* const own = !session_keys ? window_network_legend : players == 2 ? window_versus_legend : window_legend;
  const std::string all = playback ? std::string(tr(playback_legend)) + " " + tr(window_playback_legend)
                                   : std::string(legend_for(players)) + (players == 2 ? "\n" : " ") + tr(own);
  std::size_t at = 0;
  bool new_row = true;
  while (at < all.size()) {
    std::size_t end = all.find_first_of(" \n", at);
    if (end == std::string::npos) end = all.size();
    const std::string entry = all.substr(at, end - at);
    if (!new_row && rows.back().size() + 1 + entry.size() <= static_cast<std::size_t>(columns))
      rows.back() += " " + entry;
    else
      rows.push_back(entry);
    new_row = end < all.size() && all[end] == '\n';
    at = end + 1;
  }
  return rows;
}

// The strip as dark (1) and light pixels, lcd_width a row, in the LCD's font.
std::vector<std::uint8_t> strip_pixels(const std::vector<std::string>& rows) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(lcd_width) * glyph_height * rows.size(), 0);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size() && c < static_cast<std::size_t>(columns); ++c) {
      const font::Cell& cell = font::cell_for(static_cast<unsigned char>(rows[r][c]));
      for (int dy = 0; dy < glyph_height; ++dy)
        for (int dx = 0; dx < glyph_width; ++dx)
          out[(r * glyph_height + dy) * lcd_width + c * glyph_width + dx] = (cell[dy] >> (glyph_width - 1 - dx)) & 1;
    }
  return out;
}

std::uint32_t argb(std::uint32_t rgb) { return 0xFF000000u | rgb; }

}  // namespace

struct Window::Impl {
  Settings settings;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  LcdImage shown_image;
  bool has_shown = false;
  std::vector<std::uint32_t> pixels;  // what goes to the texture, kept from frame to frame
  std::deque<Key> keys;
  bool closed = false;
  bool fullscreen = false;
  std::optional<Clock::time_point> title_until;
  std::string title = hinted_title();

  // How many play: the keyboard's table, the pads' players, the legend.
  int players = 1;
  // The legend strip under the LCD (F1), and whether it was ever shown. The
  // game's and a playback's have one height, so that the window keeps its
  // size when one gives way to the other.
  std::vector<std::string> game_legend, playback_legend_rows, legend;
  std::vector<std::uint8_t> legend_pixels;
  std::size_t strip_rows_count = 0;
  bool playing_back = false;
  std::string state_title;  // what a playback is doing, while it does
  bool session_keys = true;  // F2 to F4 and F9 named in the game's strip
  void lay_out_legends() {
    game_legend = strip_rows(false, players, session_keys);
    playback_legend_rows = strip_rows(true, players, session_keys);
    strip_rows_count = std::max(game_legend.size(), playback_legend_rows.size());
    game_legend.resize(strip_rows_count);
    playback_legend_rows.resize(strip_rows_count);
    legend = playing_back ? playback_legend_rows : game_legend;
    legend_pixels = strip_pixels(legend);
  }
  bool strip_shown = false;
  bool strip_ever_shown = false;
  int canvas_height() const { return lcd_height + (strip_shown ? strip_extra() : 0); }
  int strip_extra() const { return strip_gap + static_cast<int>(strip_rows_count) * glyph_height; }

  // Minimised, the game's clock stands still: `paused` is the time spent so.
  bool minimised = false;
  Clock::duration paused{};
  Clock::time_point game_now() const { return Clock::now() - paused; }

  bool pads_up = false;
  Clock::time_point last_pad_update;
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  // In a versus match the first pad plugged in plays player 1, the second
  // player 2 (a pad plugged in again takes the first seat free); a third
  // plays nobody. Against the computer every pad plays player 1.
  std::map<SDL_JoystickID, int> seats;
  int seat_of(SDL_JoystickID pad) const {
    if (players != 2) return 1;
    const auto it = seats.find(pad);
    return it == seats.end() ? 0 : it->second;
  }
  void take_seat(SDL_JoystickID pad) {
    for (const int seat : {1, 2}) {
      bool taken = false;
      for (const auto& [id, s] : seats) taken = taken || s == seat;
      if (!taken) {
        seats[pad] = seat;
        return;
      }
    }
  }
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

  // Keys beyond a buffer's worth of their player's are dropped (see
  // room_for), as a full BIOS keyboard buffer drops them: type-ahead never
  // outlasts what a player means.
  void queue(Key key) {
    if (room_for(keys, key)) keys.push_back(key);
  }

  void press_pad(SDL_JoystickID pad, int source, Key key) {
    key.player = seat_of(pad);
    if (key.player == 0) return;
    queue(key);
    if (key.extended) held_arrows[{pad, source}] = {key, Clock::now() + repeat_delay};
  }
  void release_pad(SDL_JoystickID pad, int source) { held_arrows.erase({pad, source}); }
  void repeat_arrows() {
    const auto now = Clock::now();
    for (auto& [source, held] : held_arrows)
      if (held.next <= now) {
        queue(held.key);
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
                                lcd_height + strip_extra());
    if (!texture) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return true;
  }

  // Draws the display into the back buffer: the case colour all round, the
  // LCD in the middle at a whole scale, and the legend strip under it when
  // it is shown, at the same scale.
  void draw(const Display& display) { draw(render_lcd(display)); }
  void draw(const LcdImage& image) {
    const int height = canvas_height();
    pixels.assign(static_cast<std::size_t>(lcd_width) * height, argb(case_rgb));
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
      pixels[i] = argb(image.pixels[i] ? lcd_dark_rgb : lcd_light_rgb);
    if (strip_shown) {
      const std::size_t top = static_cast<std::size_t>(lcd_height + strip_gap) * lcd_width;
      for (std::size_t i = 0; i < legend_pixels.size(); ++i)
        pixels[top + i] = argb(legend_pixels[i] ? lcd_dark_rgb : lcd_light_rgb);
    }
    const SDL_Rect area{0, 0, lcd_width, height};
    SDL_UpdateTexture(texture, &area, pixels.data(), lcd_width * 4);
    SDL_SetRenderDrawColor(renderer, case_rgb >> 16, (case_rgb >> 8) & 0xFF, case_rgb & 0xFF, 0xFF);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, &area, nullptr);
  }

  // F1: the strip under the LCD, or not. A window of its own size grows or
  // shrinks by the strip, so that the LCD keeps its scale.
  void toggle_strip() {
    const int scale_now = shown_scale();
    strip_shown = !strip_shown;
    if (!strip_ever_shown) {
      strip_ever_shown = true;
      if (!title_until) set_title(base_title());
    }
    const int extra = strip_extra() * scale_now * (strip_shown ? 1 : -1);
    SDL_SetWindowMinimumSize(window, lcd_width, canvas_height());
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (!(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window, &w, &h);
      SDL_SetWindowSize(window, w, std::max(canvas_height(), h + extra));
    }
    SDL_RenderSetLogicalSize(renderer, lcd_width, canvas_height());
    redraw();
  }

  int shown_scale() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    return std::max(1, std::min(w / lcd_width, h / canvas_height()));
  }

  std::string status;  // a network match's round trip, after the name
  std::string base_title() const {
    if (!state_title.empty()) return std::string(title_text) + " - " + state_title;
    if (!status.empty()) return std::string(title_text) + " - " + status;
    return strip_ever_shown ? title_text : hinted_title();
  }

  void playback_state(const PlaybackState& state) {
    state_title = state.active ? state.text : std::string();
    if (!title_until) set_title(base_title());
    playing_back = state.active;
    const std::vector<std::string>& rows = state.active ? playback_legend_rows : game_legend;
    if (rows == legend) return;
    legend = rows;
    legend_pixels = strip_pixels(legend);
    if (strip_shown) redraw();
  }

  // The strip for `count` players: a window of its own size grows or
  // shrinks by the rows it gains or loses, so that the LCD keeps its scale.
  void set_players(int count) {
    if (count == players) return;
    lay_out_again([&] { players = count; });
  }
  // The strip with or without the session's keys, the same way.
  void set_session_keys(bool work) {
    if (work == session_keys) return;
    lay_out_again([&] { session_keys = work; });
  }
  template <typename Change>
  void lay_out_again(Change change) {
    const int scale_now = shown_scale();
    const int before = canvas_height();
    change();
    lay_out_legends();
    std::string error;
    make_texture(error);
    if (strip_shown) {
      SDL_SetWindowMinimumSize(window, lcd_width, canvas_height());
      if (!(SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_SetWindowSize(window, w, std::max(canvas_height(), h + (canvas_height() - before) * scale_now));
      }
      SDL_RenderSetLogicalSize(renderer, lcd_width, canvas_height());
    }
    if (has_shown) redraw();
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

  // The game's icon, for the task bar and the window's frame.
  void set_icon() {
    const std::vector<std::uint8_t> dark = icon::draw(window_icon_size);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, window_icon_size, window_icon_size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;  // a window without its icon still plays
    SDL_LockSurface(surface);
    for (int y = 0; y < window_icon_size; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
      for (int x = 0; x < window_icon_size; ++x)
        row[x] = argb(dark[static_cast<std::size_t>(y) * window_icon_size + x] ? lcd_dark_rgb : lcd_light_rgb);
    }
    SDL_UnlockSurface(surface);
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }

  void set_title(const std::string& t) {
    title = t;
    SDL_SetWindowTitle(window, t.c_str());
  }

  // A name is taken by anything there, a dangling symbolic link too (which
  // access() would see through to nothing).
  static bool taken(const char* name) {
    struct stat st;
    return ::lstat(name, &st) == 0;
  }

  // F12: the LCD at the chosen scale, to the first free gronak-NNNN.png.
  void screenshot() {
    const LcdImage& image = shown_image;
    std::string error;
    for (int n = first_shot; n <= last_shot; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "gronak-%04d.png", n);
      if (taken(name)) continue;
      if (write_png(name, image, settings.screenshot_scale, false, error)) {
        notice(std::string(title_text) + " - " + name);
        return;
      }
      // Taken between the look and the write: try the next number.
      if (taken(name)) continue;
      break;
    }
    if (error.empty()) error = tr(M_("plus de nom libre de gronak-0001.png a gronak-9999.png"));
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
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised = true;
        if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
            e.window.event == SDL_WINDOWEVENT_SHOWN)
          minimised = false;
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
        } else if (e.key.keysym.sym == SDLK_F1) {
          if (!e.key.repeat) toggle_strip();
        } else if (e.key.keysym.sym == SDLK_F9) {
          // The session makes the GIF: the last 30 seconds, with Shift the whole game.
          if (!e.key.repeat)
            queue({0, false, (e.key.keysym.mod & KMOD_SHIFT) ? Command::gif_game : Command::gif_clip});
        } else if (const auto key = key_for_keydown(e.key.keysym.sym, players)) {
          queue(*key);
        }
        break;
      case SDL_TEXTINPUT:
        for (const Key& k : keys_for_text(e.text.text, players)) queue(k);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
          const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
          if (pads.count(id)) {
            SDL_GameControllerClose(pad);  // announced twice: keep one
          } else {
            pads[id] = pad;
            take_seat(id);
          }
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (const auto it = pads.find(e.cdevice.which); it != pads.end()) {
          SDL_GameControllerClose(it->second);
          pads.erase(it);
        }
        seats.erase(e.cdevice.which);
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
    wait_while_minimised();
    repeat_arrows();
    if (title_until && Clock::now() >= *title_until) {
      title_until.reset();
      set_title(base_title());
    }
    if (const int sig = signals::caught()) throw Signalled{sig};
    if (closed || x11_errors::lost()) throw Closed{};
  }

  // No time passes for the game while nobody can see it: the wait holds
  // the game here, and the time it lasts is taken off the game's clock.
  void wait_while_minimised() {
    if (!minimised) return;
    const auto start = Clock::now();
    SDL_Event e;
    while (minimised && !closed && !signals::caught() && !x11_errors::lost())
      if (SDL_WaitEventTimeout(&e, minimised_poll_ms)) handle(e);
    paused += Clock::now() - start;
    // Pads held down meanwhile start their repeat afresh.
    for (auto& [source, held] : held_arrows) held.next = Clock::now() + repeat_delay;
  }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// A window the server has dropped is not let go of: SDL would only raise
// more errors through Xlib's own handler.
Window::~Window() {
  x11_errors::exit_if_lost();
  x11_errors::letting_go();
  impl_.reset();
  signals::uninstall();
}

std::unique_ptr<Window> Window::open(const Settings& settings, std::string& error) {
  if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    error = "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  for (const Hint& h : hints) SDL_SetHint(h.name, h.value);  // an environment variable wins
  ::setenv("SDL_VIDEO_X11_WMCLASS", app_class, 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", app_class, 0);
  const std::string tried = displays_tried();
  const std::string none_answers = "cannot open a window: no display answers" + (tried.empty() ? "" : " at " + tried);
  // SDL would fall back on drivers that show nothing: a game nobody sees is
  // no window. Unless the user names one, only those that show count.
  const bool named = set("SDL_VIDEODRIVER");
  if (!named) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (x11_tried() && x11_probe::across_network(std::getenv("DISPLAY"))) {
    // SDL would wait for a display that says nothing for as long as it says
    // nothing; and where there is none, it need not look it up again.
    const x11_probe::Answer answer = quietly([] { return x11_probe::ask(display_deadline); });
    if (answer == x11_probe::Answer::silent) {
      error = none_answers;
      return nullptr;
    }
    if (answer == x11_probe::Answer::refused && !named) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  }
  if (x11_tried()) x11_errors::install();
  const bool up = quietly([] { return SDL_Init(SDL_INIT_VIDEO) == 0; });
  x11_probe::release();
  if (!up) {
    error = named ? "cannot open a window: " + one_line(SDL_GetError()) + (tried.empty() ? "" : " (" + tried + ")")
                  : none_answers;
    SDL_Quit();
    return nullptr;
  }
  if (!usable_driver(SDL_GetCurrentVideoDriver())) {
    error = none_answers;
    SDL_Quit();
    return nullptr;
  }
  // Ours again, in place of the handler SDL set while it opened the display.
  if (SDL_strcasecmp(SDL_GetCurrentVideoDriver(), "x11") == 0) x11_errors::install();
  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  impl->lay_out_legends();
  impl->window = SDL_CreateWindow(impl->title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  lcd_width * start_scale, lcd_height * start_scale, SDL_WINDOW_RESIZABLE);
  if (impl->window) impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
  if (!impl->renderer) {
    error = std::string("cannot open a window: ") + one_line(SDL_GetError());
    return nullptr;
  }
  impl->set_icon();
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
  signals::install();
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
  const auto until = impl_->game_now() + d;
  for (;;) {
    const auto left = std::chrono::duration_cast<Duration>(until - impl_->game_now());
    if (left <= Duration::zero()) return;
    if (left < milliseconds(1)) {
      // Below the event wait's resolution.
      std::this_thread::sleep_for(left);
      return;
    }
    impl_->take_events(static_cast<int>(std::chrono::duration_cast<milliseconds>(left).count()));
  }
}

Duration Window::now() { return std::chrono::duration_cast<Duration>(impl_->game_now().time_since_epoch()); }

std::int64_t Window::calendar_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

void Window::notice(const std::string& text) { impl_->notice(std::string(title_text) + " - " + text); }

void Window::status(const std::string& text) {
  if (text == impl_->status) return;
  impl_->status = text;
  if (!impl_->title_until) impl_->set_title(impl_->base_title());
}
void Window::players(int count) { impl_->set_players(count); }
void Window::session_keys(bool work) { impl_->set_session_keys(work); }

void Window::playback_state(const PlaybackState& state) { impl_->playback_state(state); }

std::vector<std::string> Window::strip_text() const { return impl_->legend; }

std::vector<std::uint32_t> Window::draw_and_read(const Display& display, int& width, int& height) {
  impl_->draw(display);
  const int s = scale();
  width = lcd_width * s;
  height = impl_->canvas_height() * s;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0)
    return {};
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
  // Put the back buffer on screen too, so that the window is left as drawn.
  SDL_RenderPresent(impl_->renderer);
  return pixels;
}

int Window::scale() const { return impl_->shown_scale(); }

std::string Window::title() const { return impl_->title; }

}  // namespace console::window
