// The page's side of meeting by a code (web/online.js): its messages are
// built and read by the same C++ as the terminal's and the window's, so that
// a page and a terminal read each other as two terminals do. Each call's
// text answer stays valid until the next call of the same function.
#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/netplay/meeting.h"

#ifndef GRONAK_VERSION
#define GRONAK_VERSION "1.0.0"
#endif

namespace {

namespace meeting = console::net::meeting;

// The last message read, for its fields.
std::optional<meeting::Message> last_read;

}  // namespace

extern "C" {

// The version this page's game is, as its messages say it.
EMSCRIPTEN_KEEPALIVE const char* gronak_meet_version() { return GRONAK_VERSION; }

// A code as it is shown ("K7QX-M2P4"), from the page's 8 random bytes.
EMSCRIPTEN_KEEPALIVE const char* gronak_meet_code(const std::uint8_t* random) {
  static std::string code;
  code = meeting::make_code(std::span<const std::uint8_t, meeting::code_length>(random, meeting::code_length));
  return code.c_str();
}

// What a player typed, as the code's 8 characters; "" when it is no code.
EMSCRIPTEN_KEEPALIVE const char* gronak_meet_read_code(const char* typed) {
  static std::string code;
  code = meeting::read_code(typed).value_or("");
  return code.c_str();
}

// A code's 8 characters as shown.
EMSCRIPTEN_KEEPALIVE const char* gronak_meet_show_code(const char* code) {
  static std::string shown;
  shown = meeting::show_code(code);
  return shown.c_str();
}

// The topic of a code's offers ("offer") or answers ("answer").
EMSCRIPTEN_KEEPALIVE const char* gronak_meet_topic(const char* code, const char* leaf) {
  static std::string topic;
  topic = meeting::topic(code, leaf);
  return topic.c_str();
}

// A message as sent (kind 0 offer, 1 answer, 2 full), of this page's
// version; "" when a field is out of its bounds.
EMSCRIPTEN_KEEPALIVE const char* gronak_meet_write(int kind, const char* id, const char* to, const char* sdp) {
  static std::string text;
  meeting::Message m;
  m.kind = kind == 1 ? meeting::Message::Kind::answer : kind == 2 ? meeting::Message::Kind::full : meeting::Message::Kind::offer;
  m.game = GRONAK_VERSION;
  m.id = id;
  m.to = to;
  m.sdp = sdp;
  text = meeting::write(m);
  return text.c_str();
}

// Reads a message that came from the meeting point: its kind (0 offer, 1
// answer, 2 full), or -1 when it does not read; its fields then through
// gronak_meet_field.
EMSCRIPTEN_KEEPALIVE int gronak_meet_parse(const std::uint8_t* bytes, int length) {
  last_read = length >= 0 ? meeting::parse(std::span(bytes, static_cast<std::size_t>(length))) : std::nullopt;
  if (!last_read) return -1;
  return static_cast<int>(last_read->kind);
}

// A field of the last message read: 0 its game version, 1 its id, 2 the id
// it answers, 3 its session description.
EMSCRIPTEN_KEEPALIVE const char* gronak_meet_field(int which) {
  if (!last_read) return "";
  switch (which) {
    case 0: return last_read->game.c_str();
    case 1: return last_read->id.c_str();
    case 2: return last_read->to.c_str();
    default: return last_read->sdp.c_str();
  }
}

}  // extern "C"
