/*
 * Packs a State into a flat run of bytes and back: a header of fixed offsets, then the recording's
 * text, then zeros to the end of the buffer. write_state and read_state share the offsets and the
 * little-endian put and get, so a field changed in one must change in the other. Reading goes from
 * the outside in: identity, version, length and checksum first, then each field against its range,
 * and the recording's text is parsed last. joined_idle works apart from the bytes, on lists of
 * events.
 */
#include "console/libretro/state.h"

#include <algorithm>
#include <cstring>

#include "console/one_line.h"

namespace console::libretro {
namespace {

constexpr char magic[8] = {'G', 'R', 'O', 'N', 'A', 'K', 'S', 'T'};
// read_state takes this number alone, so a change of layout needs a new one.
constexpr std::uint32_t format = 1;
// A version takes at most 15 characters, which leaves a zero after it.
constexpr std::size_t version_bytes = 16;
// Where each field sits; all numbers little-endian.
constexpr std::size_t at_format = 8, at_version = 12, at_frame = 28, at_last_event = 36, at_base = 44,
                      at_waiting = 52, at_pads = 180, at_length = 192, at_checksum = 196,
                      at_tick = 200, at_watching = 209;
// Two players' worth of keys. The count byte and four bytes a key must fit in the 128 bytes from
// 52 to 180, so 31 keys is the ceiling.
constexpr std::size_t most_waiting = 2 * max_waiting_keys;
static_assert(at_waiting + 1 + 4 * most_waiting <= at_pads, "the keys fit their room");
static_assert(at_watching + 1 <= state_header_bytes, "the header fits its room");
// A state's frame count stays far from overflowing the game's clock.
constexpr std::uint64_t most_frames = std::uint64_t{1} << 40;

void put(std::span<std::uint8_t> out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint64_t get(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  // Each byte is widened before the shift, since an int could not be shifted by as much as 56
  // bits.
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t{in[at + static_cast<std::size_t>(i)]} << (8 * i);
  return v;
}

// FNV-1a over the header (its checksum counted as zeros) and the recording.
std::uint32_t checksum(std::span<const std::uint8_t> header, std::string_view text) {
  std::uint32_t h = 2166136261u;
  const auto mix = [&h](std::uint8_t b) { h = (h ^ b) * 16777619u; };
  // With its own field read as zeros, the sum comes out the same before it is stored and after.
  for (std::size_t i = 0; i < header.size(); ++i) mix(i >= at_checksum && i < at_checksum + 4 ? 0 : header[i]);
  for (const char c : text) mix(static_cast<std::uint8_t>(c));
  return h;
}

constexpr std::uint16_t arrows = (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7);  // RETRO_DEVICE_ID_JOYPAD_UP..RIGHT

}  // namespace

// Adjacent idle runs become one, their total kept. With a limit of M, runs of M - 1 and 3 add up
// to M + 2 and come out as M and 2; a further run then joins the 2.
std::vector<replay::Event> joined_idle(const std::vector<replay::Event>& events) {
  std::vector<replay::Event> out;
  out.reserve(events.size());
  for (const replay::Event& e : events) {
    if (e.kind == replay::Event::Idle && !out.empty() && out.back().kind == replay::Event::Idle) {
      // Added in 64 bits, as two 32-bit runs could wrap.
      const std::uint64_t both = std::uint64_t{out.back().value} + e.value;
      out.back().value = static_cast<std::uint32_t>(std::min<std::uint64_t>(both, replay::max_idle_run));
      if (both > replay::max_idle_run) out.push_back({replay::Event::Idle, static_cast<std::uint32_t>(both - replay::max_idle_run), 0});
      continue;
    }
    out.push_back(e);
  }
  return out;
}

// Every size is checked before the first byte is written, so a false return leaves the buffer as
// it was. The buffer may be longer than needed.
bool write_state(const State& state, std::span<std::uint8_t> out) {
  if (out.size() < state_header_bytes + state.recording.size() || state.recording.size() > replay::max_recording_bytes ||
      state.waiting.size() > most_waiting || state.version.size() >= version_bytes)
    return false;
  // Unused key slots, the version's padding and the tail must be zeros: the checksum covers the
  // header's, and read_state refuses a tail with anything else in it.
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  std::memcpy(out.data(), magic, sizeof magic);
  put(out, at_format, format, 4);
  std::memcpy(out.data() + at_version, state.version.data(), state.version.size());
  put(out, at_frame, state.clock.frame, 8);
  put(out, at_last_event, static_cast<std::uint64_t>(state.clock.last_event_us), 8);
  put(out, at_base, static_cast<std::uint64_t>(state.clock.base_seconds), 8);
  // A flag byte goes before the value, so that no deadline differs from a deadline of 0.
  if (state.clock.tick_deadline_us) {
    out[at_tick] = 1;
    put(out, at_tick + 1, static_cast<std::uint64_t>(*state.clock.tick_deadline_us), 8);
  }
  out[at_watching] = state.watching ? 1 : 0;
  out[at_waiting] = static_cast<std::uint8_t>(state.waiting.size());
  std::size_t at = at_waiting + 1;
  for (const Key& k : state.waiting) {
    out[at++] = static_cast<std::uint8_t>(k.code);
    out[at++] = static_cast<std::uint8_t>(k.extended ? 1 : 0);
    out[at++] = static_cast<std::uint8_t>(k.player);
    out[at++] = static_cast<std::uint8_t>(k.command);
  }
  for (int p = 0; p < 2; ++p) {
    const Pads::Port& port = state.pads.ports[p];
    const std::size_t base = at_pads + 6 * static_cast<std::size_t>(p);
    put(out, base, port.held, 2);
    put(out, base + 2, port.repeating, 2);
    put(out, base + 4, port.next_repeat, 2);
  }
  put(out, at_length, state.recording.size(), 4);
  std::memcpy(out.data() + state_header_bytes, state.recording.data(), state.recording.size());
  // Last, because it covers every other field of the header.
  put(out, at_checksum, checksum(out.first(state_header_bytes), state.recording), 4);
  return true;
}

std::optional<State> read_state(std::span<const std::uint8_t> in, std::string_view version, std::string& error) {
  const auto refuse = [&error](const char* why) -> std::optional<State> {
    error = std::string("not a state of this game: ") + why;
    return std::nullopt;
  };
  if (in.size() < state_header_bytes) return refuse("too short");
  if (std::memcmp(in.data(), magic, sizeof magic) != 0) return refuse("no GRONAK state");
  // Format and version are compared before the checksum, so a state from another version is named
  // as such and not called damaged.
  if (get(in, at_format, 4) != format) return refuse("another format");
  State s;
  const char* v = reinterpret_cast<const char*>(in.data() + at_version);
  // Bounded, as bytes from outside may hold no zero within the field.
  s.version.assign(v, strnlen(v, version_bytes));
  if (s.version != version) {
    error = "a state of GRONAK " + one_line(s.version) + ", not of " + std::string(version);
    return std::nullopt;
  }
  const std::uint64_t length = get(in, at_length, 4);
  // The subtraction cannot wrap: the size was found to be at least the header's.
  if (length > replay::max_recording_bytes || length > in.size() - state_header_bytes) return refuse("cut short");
  const std::string_view text(reinterpret_cast<const char*>(in.data() + state_header_bytes), length);
  if (get(in, at_checksum, 4) != checksum(in.first(state_header_bytes), text)) return refuse("damaged");
  // Beyond the recording, nothing: a state is written whole, zeros after.
  const auto rest = in.subspan(state_header_bytes + length);
  if (std::any_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b != 0; })) return refuse("damaged");
  s.clock.frame = get(in, at_frame, 8);
  s.clock.last_event_us = static_cast<std::int64_t>(get(in, at_last_event, 8));
  s.clock.base_seconds = static_cast<std::int64_t>(get(in, at_base, 8));
  // The frame's limit is tested first, which keeps the multiplication in frame_time from
  // overflowing. The last event may not lie past the start of the current frame: at frame 120 it
  // is at most 2,000,000 us.
  if (s.clock.frame >= most_frames || s.clock.last_event_us < 0 || Duration{s.clock.last_event_us} > frame_time(s.clock.frame))
    return refuse("a clock out of range");
  if (in[at_tick] > 1) return refuse("a clock out of range");
  if (in[at_tick] == 1) {
    // At frame 600, which starts at 10 s, a deadline of up to 20 s passes.
    const auto deadline = static_cast<std::int64_t>(get(in, at_tick + 1, 8));
    // A tick ends within a few ticks of the game's time, never before it began.
    if (deadline < 0 || Duration{deadline} > frame_time(s.clock.frame) + std::chrono::seconds(10))
      return refuse("a clock out of range");
    s.clock.tick_deadline_us = deadline;
  }
  if (in[at_watching] > 1) return refuse("a playback's mark out of range");
  s.watching = in[at_watching] == 1;
  const std::size_t waiting = in[at_waiting];
  if (waiting > most_waiting) return refuse("too many keys waiting");
  for (std::size_t i = 0; i < waiting; ++i) {
    const std::size_t at = at_waiting + 1 + 4 * i;
    Key k;
    k.code = in[at];
    k.extended = in[at + 1] != 0;
    k.player = in[at + 2];
    const int command = in[at + 3];
    if (in[at + 1] > 1 || (k.player != 1 && k.player != 2) || command > static_cast<int>(Command::gif_game))
      return refuse("a key out of range");
    k.command = static_cast<Command>(command);
    s.waiting.push_back(k);
  }
  for (int p = 0; p < 2; ++p) {
    Pads::Port& port = s.pads.ports[p];
    const std::size_t base = at_pads + 6 * static_cast<std::size_t>(p);
    port.held = static_cast<std::uint16_t>(get(in, base, 2));
    port.repeating = static_cast<std::uint16_t>(get(in, base + 2, 2));
    port.next_repeat = static_cast<std::uint16_t>(get(in, base + 4, 2));
    // A value with a single bit shares none with itself less one: 0x10 & 0x0f is 0, while two
    // arrows, 0x30 & 0x2f, leave 0x20 and are refused.
    const bool one_arrow = port.repeating == 0 || ((port.repeating & arrows) == port.repeating &&
                                                   (port.repeating & (port.repeating - 1)) == 0);
    // An arrow and its countdown are both set or both zero. Pads::step decrements before it
    // compares, so a held arrow with a countdown of 0 would wrap to 65535 and stop repeating for
    // that many frames.
    if (!one_arrow || port.next_repeat > Pads::repeat_delay || (port.repeating != 0) != (port.next_repeat != 0))
      return refuse("a pad out of range");
  }
  s.recording.assign(text);
  // A matching checksum does not make the text a valid recording, so parse decides, and its
  // failure fails the whole read.
  auto events = replay::parse(text, "the state's recording", error);
  if (!events) return std::nullopt;
  s.events = std::move(*events);
  return s;
}

}  // namespace console::libretro
