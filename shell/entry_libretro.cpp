// The libretro core's program: the libretro C functions, which RetroArch (or
// any libretro front end) calls, over the same session as the terminal, the
// window and the page. The game runs on a stack of its own (a coroutine), so
// that each retro_run advances it by one frame of virtual time and returns;
// a state is the recording up to the point, and loading one plays it back
// at speed 0 through the session, as a rewind does.
#include <libretro-common/libretro.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keymap.h"
#include "console/language/catalogue.h"
#include "console/libretro/coroutine.h"
#include "console/libretro/embedded_catalogues.h"
#include "console/libretro/retro_frontend.h"
#include "console/libretro/state.h"
#include "console/recording/replay.h"
#include "shell/language.h"
#include "shell/session.h"

#ifndef GRONAK_VERSION
#define GRONAK_VERSION "1.0.0"
#endif

namespace {

namespace lr = console::libretro;
namespace replay = console::replay;
using Event = replay::Event;

retro_environment_t environ_cb;
retro_video_refresh_t video_cb;
retro_audio_sample_batch_t audio_batch_cb;
retro_input_poll_t input_poll_cb;
retro_input_state_t input_state_cb;
retro_log_printf_t log_cb;

// As in the terminal, a key the player stopped for is held for this long in
// a playback.
constexpr console::Duration key_beat = std::chrono::milliseconds(300);
// How long RetroArch shows a notice, in frames.
constexpr unsigned notice_frames = 180;

void say(retro_log_level level, const char* format, ...) {
  if (!log_cb) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log_cb(level, "[GRONAK] %s\n", line);
}

// ---------------------------------------------------------------- options

// Each option in English (RetroArch's default) and French, the game's own.
constexpr const char* players_key = "gronak_players";
constexpr const char* language_key = "gronak_language";

retro_core_option_v2_category no_categories[] = {{nullptr, nullptr, nullptr}};

retro_core_option_v2_definition options_en[] = {
    {players_key, "Players", nullptr,
     "One player against the computer, or two players in a versus match (port 1 plays the left fighter, port 2 the "
     "right). Applies to the next game (Restart).",
     nullptr, nullptr,
     {{"1", "1 player (against the computer)"}, {"2", "2 players (versus)"}, {nullptr, nullptr}},
     "1"},
    {language_key, "Language", nullptr, "The language of the game's texts: French, English, or RetroArch's own.", nullptr,
     nullptr, {{"retroarch", "RetroArch's language"}, {"fr", "French"}, {"en", "English"}, {nullptr, nullptr}}, "retroarch"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {{nullptr, nullptr}}, nullptr},
};
retro_core_option_v2_definition options_fr[] = {
    {players_key, "Joueurs", nullptr,
     "Un joueur contre l'ordinateur, ou deux joueurs l'un contre l'autre (le port 1 joue le combattant de gauche, le port "
     "2 celui de droite). Vaut pour la partie suivante (Redémarrer).",
     nullptr, nullptr,
     {{"1", "1 joueur (contre l'ordinateur)"}, {"2", "2 joueurs (l'un contre l'autre)"}, {nullptr, nullptr}},
     "1"},
    {language_key, "Langue", nullptr, "La langue des textes du jeu : français, anglais, ou celle de RetroArch.", nullptr,
     nullptr, {{"retroarch", "Celle de RetroArch"}, {"fr", "Français"}, {"en", "Anglais"}, {nullptr, nullptr}}, "retroarch"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {{nullptr, nullptr}}, nullptr},
};
retro_core_options_v2 options_us{no_categories, options_en};
retro_core_options_v2 options_local{no_categories, options_fr};

std::string option(const char* key, const char* fallback) {
  retro_variable var{key, nullptr};
  if (environ_cb && environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE, &var) && var.value) return var.value;
  return fallback;
}

int players_option() { return option(players_key, "1") == "2" ? 2 : 1; }

// The language asked for: RetroArch's own is the game's French where it is
// French or has no catalogue, as gettext falls back to the source.
std::string language_option() {
  std::string asked = option(language_key, "retroarch");
  if (asked != "retroarch") return asked;
  unsigned language = RETRO_LANGUAGE_ENGLISH;
  if (environ_cb) environ_cb(RETRO_ENVIRONMENT_GET_LANGUAGE, &language);
  switch (language) {
    case RETRO_LANGUAGE_ENGLISH:
    case RETRO_LANGUAGE_BRITISH_ENGLISH: return "en";
    default: return shell::source_language;
  }
}

// The catalogues are in the core itself: a core is one file, installed
// where no program's folder says where the game's share/ is.
void use_language(const std::string& language) {
  console::use_catalogue(nullptr);
  for (const lr::EmbeddedCatalogue& c : lr::embedded_catalogues()) {
    if (c.language != language) continue;
    std::string error;
    auto catalogue = console::Catalogue::from_mo(c.bytes, error);
    if (!catalogue) return say(RETRO_LOG_ERROR, "the %s catalogue: %s", c.language, error.c_str());
    console::use_catalogue(std::make_shared<const console::Catalogue>(std::move(*catalogue)));
  }
}

// ------------------------------------------------------------------ input

// What each calculator key does, for RetroArch's controls menu.
struct KeyWords {
  int code;
  bool extended;
  const char* words;
};
constexpr KeyWords key_words[] = {
    {console::keycode::up, true, M_("Menu : ligne au-dessus")},
    {console::keycode::down, true, M_("Menu : ligne en dessous")},
    {console::keycode::left, true, M_("Pas a gauche")},
    {console::keycode::right, true, M_("Pas a droite")},
    {console::keycode::ctrl, false, M_("Coup de tete [CTRL]")},
    {console::keycode::optn, false, M_("Coup de poing [OPTN]")},
    {console::keycode::vars, false, M_("Coup de pied [VARS]")},
    {console::keycode::caret, false, M_("Coup de pied haut [^]")},
    {console::keycode::exe, false, M_("Valider [EXE]")},
    {console::keycode::esc, false, M_("Retour au menu [ESC]")},
    {console::keycode::f6, false, M_("Ecran de panique [F6]")},
};

const char* words_for(const console::Key& k) {
  for (const KeyWords& w : key_words)
    if (w.code == k.code && w.extended == k.extended) return console::tr(w.words);
  return "";
}

void describe_inputs() {
  // Kept as long as RetroArch may read them: until they are described anew.
  static std::vector<std::string> words;
  static std::vector<retro_input_descriptor> descriptors;
  words.clear();
  descriptors.clear();
  for (const lr::PadButton& b : lr::pad_buttons()) words.emplace_back(words_for(lr::pad_key(b)));
  for (unsigned port = 0; port < 2; ++port) {
    std::size_t i = 0;
    for (const lr::PadButton& b : lr::pad_buttons())
      descriptors.push_back({port, RETRO_DEVICE_JOYPAD, 0, static_cast<unsigned>(b.id), words[i++].c_str()});
  }
  descriptors.push_back({0, 0, 0, 0, nullptr});
  environ_cb(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, descriptors.data());
}

// ------------------------------------------------------------------- core

struct Core {
  lr::RetroFrontend front{static_cast<std::int64_t>(std::time(nullptr))};
  std::unique_ptr<lr::Coroutine> game;
  shell::Session* session = nullptr;  // on the game's stack, while it runs
  std::optional<std::vector<Event>> content;  // the recording loaded, played back
  std::string content_name;
  int players = 1;
  bool over = false;  // the game ended: the core asked to be closed
  bool restoring = false;  // a state's recording is being played back
  std::string language;
};
std::unique_ptr<Core> core;

void on_notice(const std::string& text) {
  static std::string shown;
  shown = text;
  retro_message message{shown.c_str(), notice_frames};
  if (environ_cb) environ_cb(RETRO_ENVIRONMENT_SET_MESSAGE, &message);
}

// The game's stack unwound and gone: its session with it.
void drop_game() {
  if (!core->game) return;
  if (core->game->started() && !core->game->finished()) {
    core->front.drop();
    try {
      core->game->resume();
    } catch (...) {
      say(RETRO_LOG_WARN, "the game did not unwind cleanly");
    }
  }
  core->game.reset();
  core->session = nullptr;
}

// A game on its own stack: the content's playback from its start, or live
// play from the point `events` reach (none: the intro).
void start_game(std::optional<std::vector<Event>> events, bool watch, shell::Session::Point from = {}) {
  const bool restoring = core->restoring;
  drop_game();
  core->restoring = restoring;
  core->over = false;
  core->game = std::make_unique<lr::Coroutine>([events = std::move(events), watch, from]() mutable {
    shell::Session::Options options;
    // Only a playback holds the keys the player stopped for: a point played
    // back to (a state) goes on at once, as the game that left it did.
    if (watch) options.key_beat = key_beat;
    options.take_over_at_end = true;
    options.resume_in_step = true;
    options.versus = core->players == 2;
    if (watch) options.name = core->content_name;
    shell::Session session(core->front, options);
    core->session = &session;
    // The pace of the match loop is part of where a game stands: kept at
    // every live poll, and set back once a state's point is reached.
    session.on_poll = [](int, long long, shell::Session::Point) {
      if (!core->restoring) core->front.set_tick_deadline(console::tick_deadline());
    };
    session.on_caught_up = [] {
      if (!core->restoring) return;
      core->restoring = false;
      const auto& at = core->front.clock().tick_deadline_us;
      console::set_tick_deadline(at ? std::optional<console::Duration>(console::Duration{*at}) : std::nullopt);
    };
    if (watch)
      session.watch(std::move(*events), from);
    else
      session.continue_from(events ? std::move(*events) : std::vector<Event>{});
    try {
      session.run();
    } catch (const lr::Unwind&) {
    }
    core->session = nullptr;
  });
  core->front.attach(core->game.get());
}

// The session's recording so far, each idle run whole (console/libretro/state.h).
std::string recording_now() {
  if (!core->session) return std::string(replay::header) + "\n";
  std::string error;
  auto events = replay::parse(core->session->text(), "", error);
  return events ? replay::text_of(lr::joined_idle(*events)) : std::string();
}

bool save(std::span<std::uint8_t> out) {
  lr::State state;
  state.version = GRONAK_VERSION;
  state.clock = core->front.clock();
  state.waiting = core->front.waiting();
  state.pads = core->front.pads();
  state.recording = recording_now();
  state.watching = core->front.playing_back();
  return !state.recording.empty() && lr::write_state(state, out);
}

// Where a playback's state stands in the content: what it played of it is
// the content's beginning, but for the idle run it stood in, of which it
// played part. Nothing when it is not the content's.
std::optional<shell::Session::Point> point_in_content(const std::vector<Event>& played) {
  if (!core->content) return std::nullopt;
  const std::vector<Event>& all = *core->content;
  const auto same = [](const Event& a, const Event& b) {
    return a.kind == b.kind && a.value == b.value && a.player == b.player;
  };
  if (played.size() > all.size()) return std::nullopt;
  for (std::size_t i = 0; i + 1 < played.size(); ++i)
    if (!same(played[i], all[i])) return std::nullopt;
  if (played.empty()) return shell::Session::Point{};
  const Event& last = played.back();
  const Event& there = all[played.size() - 1];
  if (same(last, there)) return shell::Session::Point{played.size(), 0};
  if (last.kind == Event::Idle && there.kind == Event::Idle && last.value < there.value)
    return shell::Session::Point{played.size() - 1, last.value};
  return std::nullopt;
}

// Live play from a state, run up to where the saved game stood within its
// frame. False when the game does not take its recording.
bool restore(lr::State state) {
  core->restoring = !state.events.empty();
  // A playback's state goes on as the playback, from where it stood.
  const auto point = state.watching ? point_in_content(state.events) : std::nullopt;
  if (point)
    start_game(*core->content, true, *point);
  else
    start_game(std::move(state.events), false);
  core->front.restore(state.clock, state.waiting, state.pads);
  try {
    core->game->resume();
  } catch (...) {
    core->restoring = false;
    return false;
  }
  core->restoring = false;
  // A recording the game does not take, or of a game over: the session
  // started a new game instead, and said why.
  return core->session && core->session->warning().empty();
}

void take_options() {
  core->players = players_option();
  const std::string language = language_option();
  if (language == core->language) return;
  core->language = language;
  // The game as it stands, played back in the new language: every text on
  // the screen is then the new catalogue's, and the game goes on in step.
  std::vector<std::uint8_t> now;
  const bool live = core->game && core->game->started() && !core->game->finished();
  // A playback is shown again where it stands by the session itself.
  if (live && core->front.playing_back()) core->front.press({0, false, console::Command::redraw});
  if (live && !core->front.playing_back()) {
    now.resize(lr::state_bytes);
    if (!save(now)) now.clear();
  }
  use_language(language);
  if (environ_cb) describe_inputs();
  std::string error;
  if (!now.empty())
    if (auto state = lr::read_state(now, GRONAK_VERSION, error)) restore(std::move(*state));
}

}  // namespace

// ------------------------------------------------------- the C functions

extern "C" {

RETRO_API unsigned retro_api_version(void) { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t cb) {
  environ_cb = cb;
  bool no_game = true;
  cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
  retro_log_callback logging{};
  log_cb = cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging) ? logging.log : nullptr;
  unsigned version = 0;
  if (cb(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version) && version >= 2) {
    retro_core_options_v2_intl intl{&options_us, nullptr};
    unsigned language = RETRO_LANGUAGE_ENGLISH;
    if (cb(RETRO_ENVIRONMENT_GET_LANGUAGE, &language) && language == RETRO_LANGUAGE_FRENCH) intl.local = &options_local;
    if (!cb(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL, &intl)) cb(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &options_us);
  } else {
    static const retro_variable variables[] = {
        {players_key, "Players; 1|2"}, {language_key, "Language; retroarch|fr|en"}, {nullptr, nullptr}};
    cb(RETRO_ENVIRONMENT_SET_VARIABLES, const_cast<retro_variable*>(variables));
  }
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) { video_cb = cb; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_batch_cb = cb; }
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) { input_poll_cb = cb; }
RETRO_API void retro_set_input_state(retro_input_state_t cb) { input_state_cb = cb; }

RETRO_API void retro_init(void) {
  core = std::make_unique<Core>();
  core->front.on_notice = on_notice;
  core->front.progress_marker = [] {
    if (!core->session) return std::uint64_t{0};
    const shell::Session::Point at = core->session->point();
    return std::uint64_t{at.events} << 32 ^ at.idle;
  };
}

RETRO_API void retro_deinit(void) {
  if (!core) return;
  drop_game();
  core.reset();
  console::use_catalogue(nullptr);
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
  std::memset(info, 0, sizeof *info);
  info->library_name = "GRONAK";
  info->library_version = GRONAK_VERSION;
  info->valid_extensions = "rec";
  info->need_fullpath = false;
  info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
  std::memset(info, 0, sizeof *info);
  info->geometry.base_width = info->geometry.max_width = console::lcd_width;
  info->geometry.base_height = info->geometry.max_height = console::lcd_height;
  info->geometry.aspect_ratio = static_cast<float>(console::lcd_width) / console::lcd_height;
  info->timing.fps = lr::frames_per_second;
  info->timing.sample_rate = lr::audio_rate;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API void retro_reset(void) {
  if (!core) return;
  take_options();
  if (core->content)
    start_game(*core->content, true);
  else
    start_game(std::nullopt, false);
}

RETRO_API void retro_run(void) {
  if (!core || !core->game) return;
  bool updated = false;
  if (environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) take_options();
  input_poll_cb();
  std::uint16_t masks[2] = {0, 0};
  for (unsigned port = 0; port < 2; ++port)
    for (const lr::PadButton& b : lr::pad_buttons())
      if (input_state_cb(port, RETRO_DEVICE_JOYPAD, 0, static_cast<unsigned>(b.id)))
        masks[port] = static_cast<std::uint16_t>(masks[port] | 1u << b.id);
  core->front.begin_frame(masks);
  if (!core->over) {
    try {
      core->game->resume();
    } catch (...) {
      say(RETRO_LOG_ERROR, "the game stopped on an error");
      core->over = true;
    }
    // The game ended as a player ends it (the exit screen): the core is
    // done, as the program would be.
    if (core->game->finished() && !core->over) {
      core->over = true;
      environ_cb(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
    }
  }
  video_cb(core->front.pixels(), console::lcd_width, console::lcd_height, console::lcd_width * sizeof(std::uint32_t));
  static const std::int16_t silence[2 * lr::audio_frames_per_frame] = {};
  if (audio_batch_cb) audio_batch_cb(silence, lr::audio_frames_per_frame);
}

RETRO_API size_t retro_serialize_size(void) { return lr::state_bytes; }

RETRO_API bool retro_serialize(void* data, size_t size) {
  if (!core || !data) return false;
  return save({static_cast<std::uint8_t*>(data), size});
}

RETRO_API bool retro_unserialize(const void* data, size_t size) {
  if (!core || !data) return false;
  std::string error;
  auto state = lr::read_state({static_cast<const std::uint8_t*>(data), size}, GRONAK_VERSION, error);
  if (!state) {
    say(RETRO_LOG_WARN, "state refused: %s", error.c_str());
    return false;
  }
  // The game as it stands, to come back to if the state's does not play.
  std::vector<std::uint8_t> now(lr::state_bytes);
  const bool saved_now = save(now);
  const std::size_t bytes = state->recording.size();
  if (restore(std::move(*state))) {
    say(RETRO_LOG_DEBUG, "state loaded: %zu bytes of recording", bytes);
    return true;
  }
  say(RETRO_LOG_WARN, "state refused: its recording does not play");
  if (saved_now) {
    std::string ignored;
    if (auto back = lr::read_state(now, GRONAK_VERSION, ignored)) restore(std::move(*back));
  }
  return false;
}

RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API bool retro_load_game(const retro_game_info* game) {
  if (!core) return false;
  retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
  if (!environ_cb(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
    say(RETRO_LOG_ERROR, "XRGB8888 is not supported");
    return false;
  }
  core->content.reset();
  if (game && (game->data || game->path)) {
    std::string error;
    const std::string name = game->path ? game->path : "content";
    core->content_name = name.substr(name.find_last_of('/') + 1);
    std::optional<std::vector<Event>> events;
    if (game->data) {
      if (game->size > replay::max_recording_bytes) {
        say(RETRO_LOG_ERROR, "%s", replay::too_large(core->content_name).c_str());
        return false;
      }
      events = replay::parse({static_cast<const char*>(game->data), game->size}, core->content_name, error);
    } else {
      events = replay::load(game->path, error);
    }
    if (!events) {
      say(RETRO_LOG_ERROR, "%s", error.c_str());
      return false;
    }
    core->content = std::move(*events);
  }
  core->language.clear();
  take_options();
  if (core->content)
    start_game(*core->content, true);
  else
    start_game(std::nullopt, false);
  return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

RETRO_API void retro_unload_game(void) {
  if (!core) return;
  drop_game();
  core->content.reset();
}

RETRO_API unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }

}  // extern "C"
