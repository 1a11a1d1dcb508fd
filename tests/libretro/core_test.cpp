// The libretro core driven as RetroArch drives it: the built
// gronak_libretro.so opened with dlopen, its C functions called with a host
// of the test's own (environment, video, audio and input callbacks), and
// each frame read back as the LCD the player sees: its 21 x 8 text, or the
// picture against the headless game's own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libretro-common/libretro.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <sstream>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/glyphs.h"
#include "console/headless/headless.h"
#include "console/lcd_image.h"
#include "console/libretro/state.h"
#include "console/recording/replay.h"
#include "fight/tuning.h"
#include "shell/shell.h"

namespace {

namespace lr = console::libretro;
namespace replay = console::replay;

// ------------------------------------------------------------ the host

struct Descriptor {
  unsigned port, id;
  std::string words;
};

struct Host {
  std::map<std::string, std::string> options{{"gronak_players", "1"}, {"gronak_language", "fr"}};
  bool options_updated = false;
  unsigned language = RETRO_LANGUAGE_FRENCH;
  std::optional<retro_pixel_format> format;
  bool no_game = false;
  // Each option's label in RetroArch's English and in the local language.
  std::map<std::string, std::string> labels_us, labels_local;
  std::vector<Descriptor> descriptors;
  std::vector<std::string> messages, logs;
  bool shutdown = false;
  std::vector<std::uint32_t> frame;
  long frames_shown = 0;
  long audio_frames = 0;
  bool audio_silent = true;
  std::uint16_t pads[2] = {0, 0};
};
Host* host = nullptr;

void log_line(retro_log_level, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  host->logs.emplace_back(line);
}

void take_labels(const retro_core_options_v2* options, std::map<std::string, std::string>& labels) {
  if (!options) return;
  for (const retro_core_option_v2_definition* d = options->definitions; d->key; ++d) labels[d->key] = d->desc;
}

bool environment(unsigned cmd, void* data) {
  switch (cmd) {
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
      static_cast<retro_log_callback*>(data)->log = log_line;
      return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
      host->no_game = *static_cast<bool*>(data);
      return true;
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
      *static_cast<unsigned*>(data) = 2;
      return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL: {
      const auto* intl = static_cast<const retro_core_options_v2_intl*>(data);
      take_labels(intl->us, host->labels_us);
      take_labels(intl->local, host->labels_local);
      return true;
    }
    case RETRO_ENVIRONMENT_GET_LANGUAGE:
      *static_cast<unsigned*>(data) = host->language;
      return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      auto* var = static_cast<retro_variable*>(data);
      const auto it = host->options.find(var->key);
      var->value = it == host->options.end() ? nullptr : it->second.c_str();
      return var->value != nullptr;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
      *static_cast<bool*>(data) = std::exchange(host->options_updated, false);
      return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      host->format = *static_cast<retro_pixel_format*>(data);
      return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
      host->descriptors.clear();
      for (const auto* d = static_cast<const retro_input_descriptor*>(data); d->description; ++d)
        host->descriptors.push_back({d->port, d->id, d->description});
      return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE:
      host->messages.emplace_back(static_cast<const retro_message*>(data)->msg);
      return true;
    case RETRO_ENVIRONMENT_SHUTDOWN:
      host->shutdown = true;
      return true;
    default:
      return false;
  }
}

void video(const void* data, unsigned width, unsigned height, size_t pitch) {
  ASSERT_EQ(width, 128u);
  ASSERT_EQ(height, 64u);
  ASSERT_EQ(pitch, 128 * 4u);
  const auto* pixels = static_cast<const std::uint32_t*>(data);
  host->frame.assign(pixels, pixels + width * height);
  ++host->frames_shown;
}

size_t audio(const std::int16_t* data, size_t frames) {
  host->audio_frames += static_cast<long>(frames);
  for (size_t i = 0; i < 2 * frames; ++i) host->audio_silent = host->audio_silent && data[i] == 0;
  return frames;
}

void poll() {}
std::int16_t input(unsigned port, unsigned device, unsigned, unsigned id) {
  if (device != RETRO_DEVICE_JOYPAD || port > 1) return 0;
  return (host->pads[port] >> id) & 1;
}

// The core's C functions, from the built .so.
struct Api {
  void* handle = nullptr;
  decltype(&retro_set_environment) set_environment;
  decltype(&retro_set_video_refresh) set_video_refresh;
  decltype(&retro_set_audio_sample_batch) set_audio_sample_batch;
  decltype(&retro_set_input_poll) set_input_poll;
  decltype(&retro_set_input_state) set_input_state;
  decltype(&retro_init) init;
  decltype(&retro_deinit) deinit;
  decltype(&retro_get_system_info) get_system_info;
  decltype(&retro_get_system_av_info) get_system_av_info;
  decltype(&retro_load_game) load_game;
  decltype(&retro_unload_game) unload_game;
  decltype(&retro_run) run;
  decltype(&retro_reset) reset;
  decltype(&retro_serialize_size) serialize_size;
  decltype(&retro_serialize) serialize;
  decltype(&retro_unserialize) unserialize;
};

template <class F>
void bind(void* handle, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(handle, name));
  ASSERT_NE(f, nullptr) << name;
}

const Api& api() {
  static Api a = [] {
    Api a;
    a.handle = dlopen(GRONAK_LIBRETRO_CORE, RTLD_NOW | RTLD_LOCAL);
    if (!a.handle) {
      ADD_FAILURE() << dlerror();
      return a;
    }
    bind(a.handle, a.set_environment, "retro_set_environment");
    bind(a.handle, a.set_video_refresh, "retro_set_video_refresh");
    bind(a.handle, a.set_audio_sample_batch, "retro_set_audio_sample_batch");
    bind(a.handle, a.set_input_poll, "retro_set_input_poll");
    bind(a.handle, a.set_input_state, "retro_set_input_state");
    bind(a.handle, a.init, "retro_init");
    bind(a.handle, a.deinit, "retro_deinit");
    bind(a.handle, a.get_system_info, "retro_get_system_info");
    bind(a.handle, a.get_system_av_info, "retro_get_system_av_info");
    bind(a.handle, a.load_game, "retro_load_game");
    bind(a.handle, a.unload_game, "retro_unload_game");
    bind(a.handle, a.run, "retro_run");
    bind(a.handle, a.reset, "retro_reset");
    bind(a.handle, a.serialize_size, "retro_serialize_size");
    bind(a.handle, a.serialize, "retro_serialize");
    bind(a.handle, a.unserialize, "retro_unserialize");
    return a;
  }();
  return a;
}

// ------------------------------------------------------ reading the LCD

// Each character's 6 x 8 cell, drawn by the game's own font, to read a
// frame's text back.
const std::map<std::string, std::string>& glyph_cells() {
  static const std::map<std::string, std::string> cells = [] {
    std::map<std::string, std::string> out;
    for (int pass = 0; pass < 2; ++pass) {
      for (int code = 0; code < 256; ++code) {
        // Printable ASCII first, so that it wins over a look-alike.
        const bool printable = code >= 32 && code < 127;
        if (code == '\n' || printable != (pass == 0)) continue;
        console::Display d;
        d.text.put(static_cast<unsigned char>(code));
        const console::LcdImage image = console::render_lcd(d);
        std::string cell;
        for (int y = 0; y < console::glyph_height; ++y)
          for (int x = 0; x < console::glyph_width; ++x) cell += image.dark(x, y) ? '#' : '.';
        out.emplace(cell, std::string(console::glyph_for(static_cast<unsigned char>(code), true)));
      }
    }
    return out;
  }();
  return cells;
}

bool dark(const std::vector<std::uint32_t>& frame, int x, int y) {
  return frame[static_cast<std::size_t>(y * console::lcd_width + x)] == console::lcd_dark_rgb;
}

// The frame's 8 rows of text, a cell the font does not draw as '?'.
std::vector<std::string> rows_of(const std::vector<std::uint32_t>& frame) {
  std::vector<std::string> rows;
  for (int r = 0; r < console::rows; ++r) {
    std::string row;
    for (int c = 0; c < console::columns; ++c) {
      std::string cell;
      for (int y = 0; y < console::glyph_height; ++y)
        for (int x = 0; x < console::glyph_width; ++x)
          cell += dark(frame, c * console::glyph_width + x, r * console::glyph_height + y) ? '#' : '.';
      const auto it = glyph_cells().find(cell);
      row += it == glyph_cells().end() ? "?" : it->second;
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::uint32_t> pixels_of(const console::LcdImage& image) {
  std::vector<std::uint32_t> out;
  for (const std::uint8_t p : image.pixels) out.push_back(p ? console::lcd_dark_rgb : console::lcd_light_rgb);
  return out;
}

// The program's own run on the headless front end, with `script`'s keys:
// every pause it made and what it showed, to the first key the script lacks.
std::vector<console::Headless::Frame> headless_run(console::Headless& term) {
  fight::restore_program_start();
  console::install(term);
  try {
    shell::main();
  } catch (const console::ScriptEnded&) {
  }
  return term.frames();
}

// What a recording's last screen is, played back headless.
console::LcdImage last_screen_of(const std::vector<replay::Event>& events) {
  fight::restore_program_start();
  std::optional<console::LcdImage> last;
  std::ostringstream trace;
  replay::play_headless(events, shell::main, [&] {
    last = console::render_lcd(console::display());
    return std::string();
  }, trace);
  return last.value_or(console::LcdImage{});
}

// ------------------------------------------------------------ fixture

// RetroPad buttons as mask bits.
constexpr std::uint16_t bit(unsigned id) { return static_cast<std::uint16_t>(1u << id); }
constexpr std::uint16_t start = bit(RETRO_DEVICE_ID_JOYPAD_START), select_ = bit(RETRO_DEVICE_ID_JOYPAD_SELECT),
                        b_button = bit(RETRO_DEVICE_ID_JOYPAD_B), right = bit(RETRO_DEVICE_ID_JOYPAD_RIGHT),
                        down = bit(RETRO_DEVICE_ID_JOYPAD_DOWN), up = bit(RETRO_DEVICE_ID_JOYPAD_UP);

class Core : public ::testing::Test {
 protected:
  void SetUp() override {
    host = &host_;
    ASSERT_NE(api().handle, nullptr);
    api().set_environment(environment);
    api().set_video_refresh(video);
    api().set_audio_sample_batch(audio);
    api().set_input_poll(poll);
    api().set_input_state(input);
    api().init();
  }
  void TearDown() override {
    api().unload_game();
    api().deinit();
    host = nullptr;
  }

  bool load(const std::string* content = nullptr) {
    if (!content) return api().load_game(nullptr);
    retro_game_info info{"/content/fixture.rec", content->data(), content->size(), nullptr};
    return api().load_game(&info);
  }
  // The game's seeds from a calendar of our choosing, through a state of
  // nothing played yet: the tests' bouts roll the same dice every run.
  void fix_the_calendar() {
    lr::State s;
    s.version = "1.0.0";
    s.clock.base_seconds = 1'040'000'000;
    s.recording = std::string(replay::header) + "\n";
    std::vector<std::uint8_t> bytes(lr::state_bytes);
    ASSERT_TRUE(lr::write_state(s, bytes));
    ASSERT_TRUE(api().unserialize(bytes.data(), bytes.size()));
  }
  void run(int frames, std::uint16_t port1 = 0, std::uint16_t port2 = 0) {
    for (int i = 0; i < frames; ++i) {
      host->pads[0] = port1;
      host->pads[1] = port2;
      api().run();
    }
    host->pads[0] = host->pads[1] = 0;
  }
  // A button pressed for a frame, then let go for another.
  void press(std::uint16_t button, unsigned port = 0) {
    run(1, port == 0 ? button : 0, port == 1 ? button : 0);
    run(1);
  }
  std::vector<std::string> rows() const { return rows_of(host->frame); }
  std::string row(int y) const { return rows()[static_cast<std::size_t>(y - 1)]; }
  // Runs frames until the screen shows `text` on some row.
  bool run_until_shown(const std::string& text, int most_frames = 1200) {
    for (int i = 0; i < most_frames; ++i) {
      for (const std::string& r : rows())
        if (r.find(text) != std::string::npos) return true;
      run(1);
    }
    return false;
  }
  std::vector<std::uint8_t> state() {
    std::vector<std::uint8_t> bytes(api().serialize_size());
    EXPECT_TRUE(api().serialize(bytes.data(), bytes.size()));
    return bytes;
  }
  // A state in words: its clock, keys and pads, then its recording.
  static std::string described(const std::vector<std::uint8_t>& bytes) {
    std::string error;
    const auto s = lr::read_state(bytes, "1.0.0", error);
    if (!s) return "refused: " + error;
    std::string out = "frame " + std::to_string(s->clock.frame) + " last event " +
                      std::to_string(s->clock.last_event_us) + " us, base " + std::to_string(s->clock.base_seconds) +
                      ", keys waiting " + std::to_string(s->waiting.size());
    for (const auto& p : s->pads.ports)
      out += ", pad " + std::to_string(p.held) + "/" + std::to_string(p.repeating) + "/" + std::to_string(p.next_repeat);
    return out + "\n" + s->recording;
  }
  // The recording a state holds.
  static std::string recording_of(const std::vector<std::uint8_t>& bytes) {
    std::string error;
    const auto s = lr::read_state(bytes, "1.0.0", error);
    EXPECT_TRUE(s) << error;
    return s ? s->recording : std::string();
  }
  // From the intro to the first bout of level 1.
  void to_the_first_bout(const char* before = "Level : 1") {
    ASSERT_TRUE(load());
    fix_the_calendar();
    run(60 * 6);  // the intro's pictures, then its wait for a key
    press(start);
    ASSERT_TRUE(run_until_shown("Fight !"));
    press(start);
    ASSERT_TRUE(run_until_shown(before));
    press(start);
    ASSERT_TRUE(run_until_shown("<<Health>>"));
  }

  Host host_;
};

const std::string menu_rows[] = {
    "////// GRONAK ///////", "******* v1.0 ********", "* █ Fight !         X", "*   Aide            |",
    "*   Credits         |", "*   Quitter         X", "*********************", "                     ",
};

// ------------------------------------------------------------- tests

TEST_F(Core, DescribesItselfAsRetroArchAsksBeforeAndWhenLoaded) {
  retro_system_info info;
  api().get_system_info(&info);
  EXPECT_STREQ(info.library_name, "GRONAK");
  EXPECT_STREQ(info.valid_extensions, "rec");
  EXPECT_FALSE(info.need_fullpath);
  EXPECT_TRUE(host->no_game);
  // The options in RetroArch's English and, RetroArch speaking French, in French.
  EXPECT_EQ(host->labels_us["gronak_players"], "Players");
  EXPECT_EQ(host->labels_us["gronak_language"], "Language");
  EXPECT_EQ(host->labels_local["gronak_players"], "Joueurs");
  EXPECT_EQ(host->labels_local["gronak_language"], "Langue");

  ASSERT_TRUE(load());
  EXPECT_EQ(host->format, RETRO_PIXEL_FORMAT_XRGB8888);
  retro_system_av_info av;
  api().get_system_av_info(&av);
  EXPECT_EQ(av.geometry.base_width, 128u);
  EXPECT_EQ(av.geometry.base_height, 64u);
  EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 2.0f);
  EXPECT_DOUBLE_EQ(av.timing.fps, 60.0);
  // Every button of both pads is named, in the game's words.
  std::map<std::pair<unsigned, unsigned>, std::string> named;
  for (const Descriptor& d : host->descriptors) named[{d.port, d.id}] = d.words;
  for (unsigned port = 0; port < 2; ++port)
    for (const unsigned id : {RETRO_DEVICE_ID_JOYPAD_UP, RETRO_DEVICE_ID_JOYPAD_DOWN, RETRO_DEVICE_ID_JOYPAD_LEFT,
                              RETRO_DEVICE_ID_JOYPAD_RIGHT, RETRO_DEVICE_ID_JOYPAD_A, RETRO_DEVICE_ID_JOYPAD_B,
                              RETRO_DEVICE_ID_JOYPAD_X, RETRO_DEVICE_ID_JOYPAD_Y, RETRO_DEVICE_ID_JOYPAD_START,
                              RETRO_DEVICE_ID_JOYPAD_SELECT, RETRO_DEVICE_ID_JOYPAD_L, RETRO_DEVICE_ID_JOYPAD_R})
      EXPECT_FALSE(named[std::make_pair(port, id)].empty()) << "port " << port << " button " << id;
  EXPECT_EQ(named[std::make_pair(0u, unsigned{RETRO_DEVICE_ID_JOYPAD_B})], "Coup de tete [CTRL]");
  EXPECT_EQ(named[std::make_pair(1u, unsigned{RETRO_DEVICE_ID_JOYPAD_START})], "Valider [EXE]");
}

// Sixty frames are a second of the game's time: at every frame of its first
// seven seconds the core shows what the headless game shows at that moment.
TEST_F(Core, EachFrameShowsTheGameAtItsOwnPace) {
  ASSERT_TRUE(load());
  console::Headless term;
  const std::vector<console::Headless::Frame> frames = headless_run(term);
  ASSERT_FALSE(frames.empty());
  std::vector<std::pair<console::Duration, console::Display>> shown;  // when each pause began
  console::Duration t{0};
  for (const auto& f : frames) {
    shown.emplace_back(t, f.display);
    t += f.length;
  }
  for (std::uint64_t n = 1; n <= 60 * 7; ++n) {
    run(1);
    const console::Duration end = lr::frame_time(n);
    const console::Display* expected = &shown.front().second;
    for (const auto& [at, display] : shown)
      if (at <= end) expected = &display;
    ASSERT_TRUE(host->frame == pixels_of(console::render_lcd(*expected))) << "frame " << n;
  }
  // ... and sound is silence, a frame's worth each frame.
  EXPECT_EQ(host->audio_frames, 60 * 7 * (48000 / 60));
  EXPECT_TRUE(host->audio_silent);
}

TEST_F(Core, ThePadPlaysFromTheIntroToABoutAndALandedStrike) {
  to_the_first_bout();
  EXPECT_EQ(row(2), " 100 <<Health>>  100 ");
  // Walk up to the computer's fighter, then head-butt until one lands.
  run(60 * 2, right);
  bool landed = false;
  for (int strikes = 0; strikes < 60 && !landed; ++strikes) {
    press(b_button);
    run(20);
    landed = row(2).substr(16, 4) != " 100" && row(2).substr(16, 4) != "100 ";
  }
  EXPECT_TRUE(landed) << row(2);
  // What the player saw is what the game recorded: the recording the state
  // holds, played back headless, ends on the very same screen.
  const std::string recorded = recording_of(state());
  std::string error;
  const auto events = replay::parse(recorded, "state", error);
  ASSERT_TRUE(events) << error;
  EXPECT_EQ(rows_of(pixels_of(last_screen_of(*events))), rows());
}

TEST_F(Core, StartUpAndDownMoveTheMenuMarkerAndSelectGoesBack) {
  ASSERT_TRUE(load());
  run(60 * 6);
  press(start);
  ASSERT_TRUE(run_until_shown("Fight !"));
  EXPECT_EQ(rows(), std::vector<std::string>(std::begin(menu_rows), std::end(menu_rows)));
  press(down);
  run(2);
  EXPECT_EQ(row(4), "* █ Aide            |");
  press(up);
  press(up);
  run(2);
  EXPECT_EQ(row(6), "* █ Quitter         X");
  // Quitter: the exit screen, then the game is over and the core says so.
  press(start);
  run(5);
  EXPECT_EQ(row(1), " GRONAK version 1.00 ");
  EXPECT_FALSE(host->shutdown);
  press(select_);
  run(2);
  EXPECT_TRUE(host->shutdown);
}

// A state is the game: loaded, the same keys after it give the same frames
// and the same next state, byte for byte, as they gave after it was saved;
// at every kind of moment the game can be in when a frame ends.
TEST_F(Core, AStateLoadedGoesOnExactlyAsTheSavedGameDid) {
  to_the_first_bout();
  struct Moment {
    const char* what;
    std::function<void()> reach;
  };
  // The keys of the frames after each moment: steps, strikes, nothing.
  const auto after = [this](std::vector<std::vector<std::string>>& frames) {
    for (int i = 0; i < 90; ++i) {
      run(1, i % 7 == 0 ? b_button : (i < 40 ? right : 0));
      frames.push_back(rows());
    }
  };
  const Moment moments[] = {
      {"mid-bout, a tick under way", [this] { run(7); }},
      {"a key pressed this frame, not yet read", [this] { run(1, b_button); }},
      {"a strike's pause", [this] { run(1); press(b_button); run(3); }},
      {"an arrow held, repeating", [this] { run(30, right); }},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    m.reach();
    const std::vector<std::uint8_t> saved = state();
    std::vector<std::vector<std::string>> first, again;
    after(first);
    const std::vector<std::uint8_t> then = state();
    ASSERT_TRUE(api().unserialize(saved.data(), saved.size()));
    EXPECT_EQ(described(state()), described(saved));
    after(again);
    for (std::size_t i = 0; i < first.size(); ++i)
      ASSERT_EQ(first[i], again[i]) << "frame " << i << " after the state";
    EXPECT_EQ(described(state()), described(then));
  }
}

TEST_F(Core, AStateOfTheIntroOrAMenuLoadsWhereItWas) {
  ASSERT_TRUE(load());
  fix_the_calendar();
  run(100);
  const std::vector<std::uint8_t> intro = state();
  run(60 * 6);
  press(start);
  ASSERT_TRUE(run_until_shown("Fight !"));
  press(down);
  run(3);
  const std::vector<std::uint8_t> menu = state();
  const std::vector<std::string> menu_shown = rows();
  ASSERT_TRUE(api().unserialize(intro.data(), intro.size()));
  run(60 * 6);
  press(start);
  ASSERT_TRUE(run_until_shown("Fight !"));
  EXPECT_EQ(row(3), "* █ Fight !         X");
  ASSERT_TRUE(api().unserialize(menu.data(), menu.size()));
  run(1);
  EXPECT_EQ(rows(), menu_shown);
  EXPECT_EQ(row(4), "* █ Aide            |");
}

// Anything but a state this version wrote whole is refused, never a crash,
// and the game goes on where it was.
TEST_F(Core, ADamagedOrForeignStateIsRefusedAndTheGameGoesOn) {
  to_the_first_bout();
  run(30, right);
  const std::vector<std::uint8_t> good = state();
  const std::string recorded = recording_of(good);
  const auto rewritten = [&](const std::function<void(lr::State&)>& change) {
    std::string error;
    auto s = lr::read_state(good, "1.0.0", error);
    change(*s);
    std::vector<std::uint8_t> bytes(lr::state_bytes);
    EXPECT_TRUE(lr::write_state(*s, bytes));
    return bytes;
  };
  struct Damage {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Damage> damages;
  const auto flipped = [&](std::size_t at) {
    std::vector<std::uint8_t> b = good;
    b[at] ^= 0x10;
    return b;
  };
  damages.push_back({"empty", {}});
  damages.push_back({"cut in its header", {good.begin(), good.begin() + 100}});
  damages.push_back({"cut in its recording", {good.begin(), good.begin() + 256 + recorded.size() / 2}});
  damages.push_back({"a byte of the clock changed", flipped(30)});
  damages.push_back({"a byte of the recording changed", flipped(256 + recorded.size() / 2)});
  damages.push_back({"a byte after the recording", flipped(256 + recorded.size() + 10)});
  damages.push_back({"another version's", rewritten([](lr::State& s) { s.version = "0.9.0"; })});
  damages.push_back({"a recording that does not parse",
                     rewritten([](lr::State& s) { s.recording += "kick 3\n"; })});
  damages.push_back({"a recording the game does not take",
                     rewritten([](lr::State& s) { s.recording = "gronak-replay 1\nseed 4\nseed 5\n"; })});
  // The menu, Quitter, and a key on the exit screen: the game is over.
  const std::string over = std::string(replay::header) + "\nkey 28\nkey 0\nkey 72\nkey 28\nkey 28\n";
  damages.push_back({"a recording of a game played to its end", rewritten([&](lr::State& s) { s.recording = over; })});
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    const std::vector<std::string> before = rows();
    EXPECT_FALSE(api().unserialize(d.bytes.data(), d.bytes.size()));
    EXPECT_EQ(described(state()), described(good));
    run(1);
    EXPECT_EQ(rows(), before);
    // Back to the same point for the next damage.
    ASSERT_TRUE(api().unserialize(good.data(), good.size()));
  }
}

TEST_F(Core, AContentRecordingIsPlayedBackToItsLastScreen) {
  for (const char* name : {"won_bout", "special_moves"}) {
    SCOPED_TRACE(name);
    std::string error;
    const auto text = replay::read_recording(std::string(GRONAK_SOURCE_DIR) + "/tests/replays/" + name + ".rec", error);
    ASSERT_TRUE(text) << error;
    const auto events = replay::parse(*text, name, error);
    ASSERT_TRUE(load(&*text));
    run(60 * 60 * 12);
    const std::vector<std::uint32_t> expected = pixels_of(last_screen_of(*events));
    EXPECT_EQ(rows_of(host->frame), rows_of(expected));
    int differ = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] != host->frame[i] && differ++ < 5) ADD_FAILURE() << "pixel " << i % 128 << "," << i / 128;
    }
    EXPECT_EQ(differ, 0);
    api().unload_game();
  }
}

TEST_F(Core, AContentThatIsNoRecordingIsNotLoaded) {
  const std::string junk = "gronak-replay 1\nkey 28\npunch\n";
  EXPECT_FALSE(load(&junk));
  ASSERT_FALSE(host->logs.empty());
  EXPECT_NE(host->logs.back().find("fixture.rec:3"), std::string::npos) << host->logs.back();
}

TEST_F(Core, ResetStartsTheGameOrThePlaybackAgain) {
  std::string error;
  const auto text = replay::read_recording(std::string(GRONAK_SOURCE_DIR) + "/tests/replays/menus.rec", error);
  ASSERT_TRUE(load(&*text));
  run(60 * 8);
  const std::vector<std::uint32_t> early = host->frame;
  run(60 * 20);
  api().reset();
  run(60 * 8);
  EXPECT_EQ(rows_of(host->frame), rows_of(early));
}

// Two players: port 1 plays the left fighter, port 2 the right; the game is
// a versus match, recorded as one.
TEST_F(Core, WithTwoPlayersEachPortPlaysItsFighter) {
  host->options["gronak_players"] = "2";
  to_the_first_bout("Manche : 1");
  run(20, 0, bit(RETRO_DEVICE_ID_JOYPAD_LEFT));
  const std::string recorded = recording_of(state());
  EXPECT_EQ(recorded.rfind("gronak-replay 2\nversus\n", 0), 0u) << recorded;
  EXPECT_NE(recorded.find("key2 0\nkey2 75\n"), std::string::npos) << recorded;
  // Player 2 stepped towards player 1.
  EXPECT_EQ(row(4).find('0'), row(4).rfind('0'));
  EXPECT_LT(row(4).find('0'), 19u) << row(4);
}

TEST_F(Core, TheLanguageOptionTurnsTheScreenToEnglishWhereTheGameStands) {
  ASSERT_TRUE(load());
  run(60 * 6);
  press(start);
  ASSERT_TRUE(run_until_shown("Fight !"));
  EXPECT_EQ(row(4), "*   Aide            |");
  host->options["gronak_language"] = "en";
  host->options_updated = true;
  run(3);
  EXPECT_EQ(row(4), "*   Help            |");
  EXPECT_EQ(row(3), "* █ Fight!          X");
  // And RetroArch's own language, French here, back to French.
  host->options["gronak_language"] = "retroarch";
  host->options_updated = true;
  run(3);
  EXPECT_EQ(row(4), "*   Aide            |");
}

}  // namespace

namespace {

// Port 2 is player 2's only in a versus match: against the computer it plays
// nobody, even once the option says two players (for the next game).
TEST_F(Core, AgainstTheComputerPort2PlaysNobody) {
  to_the_first_bout();
  host->options["gronak_players"] = "2";
  host->options_updated = true;
  const std::string before = recording_of(state());
  for (int i = 0; i < 10; ++i) press(i % 2 ? b_button : bit(RETRO_DEVICE_ID_JOYPAD_LEFT), 1);
  run(60);
  const std::string after = recording_of(state());
  EXPECT_EQ(after.find("key", before.size() - 10), std::string::npos) << after.substr(before.size() - 10);
  // And the bout went on, tick after tick: its polls kept coming.
  const auto polls = [](const std::string& recording) {
    long n = 0;
    std::istringstream lines(recording);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("idle ", 0) == 0) n += std::stol(line.substr(5));
    return n;
  };
  EXPECT_GT(polls(after) - polls(before), 30);
}

}  // namespace

namespace {

// A state saved during a playback of the content goes on as that playback:
// loaded, the recording plays on from there to its own last screen.
TEST_F(Core, AStateOfAPlaybackGoesOnAsThePlayback) {
  std::string error;
  const auto text = replay::read_recording(std::string(GRONAK_SOURCE_DIR) + "/tests/replays/won_bout.rec", error);
  ASSERT_TRUE(text) << error;
  const auto events = replay::parse(*text, "won_bout", error);
  // Saved in the intro's pictures, in a bout, in a later one; each time the
  // frames after the load are those after the save.
  for (const int at : {60 * 3, 60 * 20, 60 * 34}) {
    SCOPED_TRACE(at);
    api().unload_game();
    ASSERT_TRUE(load(&*text));
    run(at);
    const std::vector<std::uint8_t> saved = state();
    std::vector<std::vector<std::uint32_t>> first, again;
    for (int i = 0; i < 600; ++i) {
      run(1);
      first.push_back(host->frame);
    }
    ASSERT_TRUE(api().unserialize(saved.data(), saved.size()));
    for (int i = 0; i < 600; ++i) {
      run(1);
      again.push_back(host->frame);
    }
    for (std::size_t i = 0; i < first.size(); ++i)
      ASSERT_TRUE(first[i] == again[i]) << "frame " << i << " after the state: " << rows_of(again[i])[1];
  }
  run(60 * 60 * 12);
  EXPECT_EQ(rows(), rows_of(pixels_of(last_screen_of(*events))));
  // Its end waits for the player's key, as the playback's own end does.
  EXPECT_FALSE(host->messages.empty());
}

}  // namespace
