#include "console/web/web_frontend.h"

#include <emscripten.h>

#include <chrono>

#include "console/glyphs.h"
#include "console/keymap.h"

// The page's side of each operation lives in web/page.js (the object passed
// to the module as `page`); these are the only calls into it.
EM_JS(void, js_define_key, (const char* name, int value, int command), {
  Module.page.defineKey(UTF8ToString(name), value, command !== 0);
});
EM_JS(void, js_palette, (int dark, int light), { Module.page.palette(dark, light); });
EM_JS(void, js_draw, (const std::uint8_t* pixels, int count), {
  Module.page.draw(HEAPU8.subarray(pixels, pixels + count));
});
EM_JS(void, js_text, (const char* text), { Module.page.text(UTF8ToString(text)); });
EM_JS(void, js_message, (const char* text), { Module.page.message(UTF8ToString(text)); });
EM_JS(void, js_address_error, (const char* text), { Module.page.addressError(UTF8ToString(text)); });
EM_JS(int, js_key_waiting, (), { return Module.page.keyWaiting(); });
EM_ASYNC_JS(int, js_next_key, (), { return await Module.page.nextKey(); });
EM_JS(int, js_must_wait, (double ms), { return Module.page.mustWait(ms); });
EM_ASYNC_JS(int, js_sleep, (double ms), { return await Module.page.sleep(ms); });
EM_JS(double, js_now_ms, (), { return Module.page.now(); });
EM_JS(double, js_calendar_seconds, (), { return Date.now() / 1000; });
EM_JS(void, js_progress, (double key, double keys), { Module.page.progress(key, keys); });
EM_JS(void, js_status, (const char* text), { Module.page.status(UTF8ToString(text)); });
EM_JS(void, js_playback_state, (int active, int paused, int at_end, const char* text), {
  Module.page.playbackState({ active: active !== 0, paused: paused !== 0, atEnd: at_end !== 0, text: UTF8ToString(text) });
});
EM_JS(void, js_players, (int count), { Module.page.players(count); });
// net.js, loaded with the first network match, greys the session's buttons.
EM_JS(void, js_session_keys, (int work), { if (Module.page.sessionKeys) Module.page.sessionKeys(work !== 0); });
EM_JS(int, js_query_length, (), { return lengthBytesUTF8(location.search); });
EM_JS(void, js_query, (char* buffer, int size), { stringToUTF8(location.search, buffer, size); });

namespace console::web {
namespace {

// What the page sends for a key: a typed character as its code (1..255), a
// calculator key as its code plus one of these flags, a key of the session
// (its command above command_shift, and for the timeline's seek the key
// press to go to above seek_shift), or a request for a new game. A key of a
// player's own keypad carries that player above player_shift (1 or 2); the
// computer's keyboard's keys carry none, and the versus table says whose.
constexpr int plain_flag = 0x100;
constexpr int extended_flag = 0x200;
constexpr int command_flag = 0x400;
constexpr int player_shift = 11;
constexpr int command_shift = 12, seek_shift = 16;
constexpr int new_game = -1;

constexpr int command_value(Command c) { return command_flag | static_cast<int>(c) << command_shift; }

struct NamedKey {
  const char* name;  // the keypad's data-key
  Key key;
};
constexpr NamedKey named_keys[] = {
    {"LEFT", {keycode::left, true}},  {"RIGHT", {keycode::right, true}}, {"UP", {keycode::up, true}},
    {"DOWN", {keycode::down, true}},  {"EXE", {keycode::exe, false}},    {"ESC", {keycode::esc, false}},
    {"CTRL", {keycode::ctrl, false}}, {"OPTN", {keycode::optn, false}},  {"VARS", {keycode::vars, false}},
    {"CARET", {keycode::caret, false}}, {"F6", {keycode::f6, false}},
    // A playback's controls, as the keys a terminal gives them.
    {"PAUSE", {' ', false}},  {"SLOWER", {'-', false}},  {"FASTER", {'+', false}},
    {"TAKEOVER", {'t', false}}, {"STOP", {'q', false}},
};
// The session's own keys.
struct NamedCommand {
  const char* name;
  Command command;
};
constexpr NamedCommand named_commands[] = {
    {"SAVE", Command::quick_save}, {"REWIND", Command::rewind}, {"LOAD", Command::quick_load},
    {"HOME", Command::home},       {"SEEK", Command::seek},         {"REDRAW", Command::redraw},
    {"GIF", Command::gif_game},
};
// What a key of each player's keypad adds to its value.
constexpr const char* player_names[] = {"PLAYER1", "PLAYER2"};

Key decode(int value, int players) {
  if (value & command_flag)
    return {value >> seek_shift, false, static_cast<Command>((value >> command_shift) & 0xF)};
  const int keypad = (value >> player_shift) & 3;
  Key k;
  if (value & extended_flag)
    k = key_for_arrow(value & 0xff, players);
  else if (value & plain_flag)
    k = {value & 0xff, false};
  else
    k = key_for_char(value & 0xff, players);
  if (keypad) k.player = players == 2 ? keypad : 1;
  return k;
}

}  // namespace

std::string screen_text(const Screen& screen) {
  std::string out;
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= columns; ++x) out += glyph_for(screen.at(x, y), true);
    if (y < rows) out += '\n';
  }
  return out;
}

Page::Page() {
  for (const NamedKey& k : named_keys)
    js_define_key(k.name, k.key.code | (k.key.extended ? extended_flag : plain_flag), 0);
  for (const NamedCommand& c : named_commands) js_define_key(c.name, command_value(c.command), 1);
  for (int p = 1; p <= 2; ++p) js_define_key(player_names[p - 1], p << player_shift, 0);
  js_palette(static_cast<int>(lcd_dark_rgb), static_cast<int>(lcd_light_rgb));
}

void Page::present(const Display& display) {
  // Only what changed reaches the page: a bout presents every tick, and the
  // accessible text must not be announced again for nothing.
  const LcdImage image = render_lcd(display);
  if (!drawn_ || !(image == shown_)) {
    shown_ = image;
    drawn_ = true;
    js_draw(shown_.pixels.data(), static_cast<int>(shown_.pixels.size()));
  }
  std::string text = display.showing_bitmap ? std::string(tr(picture_text)) : screen_text(display.text);
  if (text != text_) {
    text_ = std::move(text);
    js_text(text_.c_str());
  }
}

Key Page::read_key() {
  const int value = js_next_key();
  if (value == new_game) throw NewGame{in_playback_};
  return decode(value, players_);
}

bool Page::key_waiting() {
  const int waiting = js_key_waiting();
  if (waiting == new_game) throw NewGame{in_playback_};
  return waiting != 0;
}

void Page::sleep(Duration d) {
  // A zero pause (speed 0) returns at once, without unwinding the stack to
  // the browser, unless the page says it is time to let the browser draw
  // and take keys, or the page is hidden.
  const double ms = std::chrono::duration<double, std::milli>(d).count();
  if (!js_must_wait(ms)) return;
  if (js_sleep(ms) == new_game) throw NewGame{in_playback_};
}

Duration Page::now() {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(js_now_ms()));
}

std::int64_t Page::calendar_seconds() { return static_cast<std::int64_t>(js_calendar_seconds()); }

void Page::message(const std::string& line) { js_message(line.c_str()); }
void Page::address_error(const std::string& line) { js_address_error(line.c_str()); }

void Page::notice(const std::string& text) {
  message(in_full_.empty() ? text : in_full_);
  in_full_.clear();
}

void Page::progress(long key, long keys) { js_progress(static_cast<double>(key), static_cast<double>(keys)); }

void Page::status(const std::string& text) { js_status(text.c_str()); }
void Page::session_keys(bool work) { js_session_keys(work); }
void Page::players(int count) {
  if (count == players_) return;
  players_ = count;
  js_players(count);
}

void Page::playback_state(const PlaybackState& state) {
  in_playback_ = state.active;
  js_playback_state(state.active, state.paused, state.at_end, state.text.c_str());
}

std::string Page::query() {
  std::string text(static_cast<std::size_t>(js_query_length()) + 1, '\0');
  js_query(text.data(), static_cast<int>(text.size()));
  text.pop_back();
  return text;
}

}  // namespace console::web
