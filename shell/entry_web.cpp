// The web page's program: plays the game on the page's front end, over and
// over (quitting shows the exit screen, then the intro starts again), through
// the same session as the terminal and the window: the game kept in the
// page's storage and continued after a reload, rewind, quick save and load,
// a recording the page hands it (a file, or the fragment of a link) played
// back with its controls, after which the player carries on from where it
// stops.
#include <emscripten.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/language/catalogue.h"
#include "console/console.h"
#include "console/web/web_store.h"
#include "console/recording/replay.h"
#include "console/web/web_frontend.h"
#include "console/web/web_transport.h"
#include "console/web/web_gif.h"
#include "fight/tuning.h"
#include "shell/netplay/play.h"
#include "shell/netplay/texts.h"
#include "shell/page_params.h"
#include "shell/session.h"
#include "shell/shell.h"

namespace {

namespace replay = console::replay;
using console::web::Page;

// As in the terminal, a key the player stopped for is held for this long in
// a playback, at 100 % speed.
constexpr console::Duration key_beat = std::chrono::milliseconds(300);

// The recording the next game plays back, once the page has handed one over,
// and its name for the messages.
std::optional<std::vector<replay::Event>> pending;
std::string pending_name;
// The session being played, for the page's download, link and keeping.
shell::Session* playing = nullptr;
// A network match asked for by the page: 1 to host it, 2 to join one.
int pending_net = 0;
// A new game is a versus match ("2 players", ?versus=1), or one against the
// computer ("New game"); a game continued or played back is what it records.
bool versus_games = false;
// The game a recording handed over interrupted: a playback stopped (q), or
// one that does not play, comes back to it as it was.
std::optional<std::vector<replay::Event>> interrupted;
// The game kept from the last visit is continued by the first game that is
// not a playback (a link opened plays first), unless "New game" dropped it;
// and again when this tab takes the game over from another.
bool kept_read = false;
bool taking_over = false;

// Save GIF: the game so far (in a playback, the recording) as a download.
struct PageGifs : shell::gif::Out {
  PageGifs() { key_beat = ::key_beat; }
  std::unique_ptr<console::gif::Writer> open(std::string& name, std::string&) override {
    name = "gronak.gif";
    return std::make_unique<console::web::PageGif>(name);
  }
};

shell::PageParams read_params() {
  std::string error;
  const shell::PageParams params = shell::parse_page_params(Page::query(), error);
  if (!error.empty()) Page::address_error(error);
  return params;
}

// One game: a recording handed over, played back, after which the player has
// the game; or the game kept from the last visit, continued; or a new one.
// The page asking for another game (a recording, "New game") ends it.
void play_one_game(Page& page, console::web::PageStore& store, const console::Settings& settings) {
  shell::Session::Options options;
  options.settings = settings;
  options.store = &store;
  options.key_beat = key_beat;
  options.take_over_at_end = true;
  options.versus = versus_games;
  static PageGifs gifs;
  options.gif = &gifs;
  if (pending) options.name = pending_name;
  shell::Session session(page, options);
  playing = &session;
  if (pending) {
    session.watch(std::move(*pending));
    pending.reset();
    Page::message(console::fill(console::tr(M_("Lecture : %s — q pour arrêter")), {options.name}));
  } else if (interrupted) {
    session.continue_from(std::move(*interrupted));
    interrupted.reset();
  } else if (!kept_read) {
    kept_read = true;
    session.continue_kept();
    // One that does not play: the page has room to say all of it.
    if (!session.shown_warning().empty()) page.say_in_full(session.shown_warning());
  } else {
    session.continue_from({});
  }
  try {
    const shell::Session::Result result = session.run();
    // A playback that ran to the program's end (its exit screen) says so too.
    if (result.kind == shell::Session::Result::ended && !options.name.empty())
      Page::message(console::fill(console::tr(M_("%s rejoué jusqu'au bout : à toi de jouer")), {options.name}));
    // The game ended (its exit screen): the next one is new.
    if (result.kind == shell::Session::Result::ended) interrupted.reset();
    if (result.kind == shell::Session::Result::stopped)
      Page::message(console::fill(console::tr(M_("%s : lecture arrêtée (q)")), {options.name}));
    if (result.kind == shell::Session::Result::out_of_sync)
      Page::message(console::fill(console::tr(M_("%s : ne se rejoue pas, ligne %s")),
                                  {options.name, std::to_string(result.line)}));
  } catch (const console::web::NewGame& asked) {
    // "New game" drops the kept game; a recording handed over keeps it until
    // the player takes over, and the game it interrupts is kept whole (its
    // last idle polls included) to come back to, as it is for a network
    // match. A playback handed over during a playback leaves the game before
    // both as the one to come back to.
    if (taking_over) {
      taking_over = false;
      kept_read = false;
      interrupted.reset();
    } else if (!pending && !pending_net) {
      static_cast<void>(store.forget());
      interrupted.reset();
      kept_read = true;
    } else if (!asked.in_playback) {
      session.finish();
      std::string error;
      interrupted = replay::parse(session.text(), "the game in progress", error);
    }
  }
  // No playback any more: its controls and timeline go at once.
  page.progress(0, 0);
  if (!session.shown_warning().empty()) Page::message(session.shown_warning());
  playing = nullptr;
}

#ifndef GRONAK_VERSION
#define GRONAK_VERSION "1.0.0"
#endif

// What a match that ended early says on the message line.
std::string ending_message(const netplay::Ending& e) {
  namespace texts = netplay::texts;
  using console::tr;
  switch (e.kind) {
    case netplay::Ending::refused: return console::fill(tr(texts::page_refused), {e.their_version, GRONAK_VERSION});
    case netplay::Ending::desync:
      return e.frame ? console::fill(tr(texts::page_desync), {std::to_string(e.frame)}) : tr(texts::page_desync_elsewhere);
    case netplay::Ending::left_there: return tr(texts::page_gone);
    case netplay::Ending::unreachable: return tr(texts::page_unreachable);
    default: return tr(texts::page_lost);
  }
}

// A network match over the page's WebRTC channel, through the same core as
// the terminal's; kept in the page's storage as every game is.
void play_net_game(Page& page, console::web::PageStore& store, const console::Settings& settings, int role) {
  console::web::PageTransport line;
  netplay::Config config;
  config.role = role == 1 ? netplay::Role::host : netplay::Role::guest;
  config.version = GRONAK_VERSION;
  config.seed = settings.seed ? *settings.seed : static_cast<std::uint32_t>(page.calendar_seconds());
  config.speed = static_cast<std::uint16_t>(settings.speed_percent);
  config.tick = netplay::tick_at(settings.speed_percent);
  shell::Session::Options options;
  options.store = &store;
  // The session is the match's own, made inside; the page's download asks it.
  netplay::Result result;
  try {
    result = netplay::play_match(page, line, config, options, {});
  } catch (const console::web::NewGame&) {
    line.hang_up();
    throw;
  }
  line.hang_up();
  if (result.kind == netplay::Result::ended) {
    // A match by code that the page gave up on says why in its own words.
    const std::string why = console::web::PageTransport::reason();
    Page::message(why.empty() ? ending_message(result.ending) : why);
  }
}

}  // namespace

// The page's calls, made while the game waits.
extern "C" {

// The largest recording the page hands over, so that it refuses a larger
// file or link before reading or inflating all of it.
EMSCRIPTEN_KEEPALIVE double gronak_max_recording_bytes() {
  return static_cast<double>(replay::max_recording_bytes);
}

// The recording of the game so far, in the format of --record.
EMSCRIPTEN_KEEPALIVE const char* gronak_recording() {
  static std::string text;
  shell::Session* session = playing ? playing : shell::Session::current();
  text = session ? session->text() : std::string();
  return text.c_str();
}

// The next game is a network match: 1 hosts it, 2 joins one (the page then
// asks for a new game, or is starting).
EMSCRIPTEN_KEEPALIVE void gronak_net(int role) { pending_net = role == 1 || role == 2 ? role : 0; }
// What the next new game is: a versus match (1), or one against the
// computer (0). The page then asks for a new game.
EMSCRIPTEN_KEEPALIVE void gronak_new_games_versus(int versus) { versus_games = versus != 0; }

// The page is going away (a reload, a closed tab): what is still pending of
// the kept game is written now.
EMSCRIPTEN_KEEPALIVE void gronak_keep_now() {
  if (playing) playing->finish();
}

// Whether a game would be left behind by a new one: the player's, from its
// first bout to its end, or the one a playback interrupted. The page asks
// the player first.
EMSCRIPTEN_KEEPALIVE int gronak_in_progress() {
  const shell::Session* session = playing ? playing : shell::Session::current();
  return (session && session->in_progress()) || interrupted.has_value() ? 1 : 0;
}

// This tab has taken the game over from another: the next game continues
// the kept game, as that tab left it (the page then asks for a new game).
EMSCRIPTEN_KEEPALIVE void gronak_continue_kept() { taking_over = true; }

// The page's language: its catalogue's texts and translations, each ended by
// a NUL ("" and 0: the game's own French). The page asks for the screen
// again afterwards, which then reads in the new language.
EMSCRIPTEN_KEEPALIVE void gronak_language(const char* entries, int length) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const std::string_view all(entries, static_cast<std::size_t>(length));
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t text_end = all.find('\0', at);
    const std::size_t translation_end = text_end == std::string_view::npos ? text_end : all.find('\0', text_end + 1);
    if (translation_end == std::string_view::npos) break;
    pairs.emplace_back(all.substr(at, text_end - at), all.substr(text_end + 1, translation_end - text_end - 1));
    at = translation_end + 1;
  }
  console::use_catalogue(pairs.empty() ? nullptr : std::make_shared<const console::Catalogue>(std::move(pairs)));
}

// Takes a recording to play back as the next game: empty when it parses (the
// page then asks for a new game), else the parser's one-line message.
EMSCRIPTEN_KEEPALIVE const char* gronak_play(const char* name, const char* text, int length) {
  static std::string error;
  error.clear();
  auto events = replay::parse(std::string_view(text, static_cast<std::size_t>(length)), name, error);
  if (events) {
    pending = std::move(*events);
    pending_name = name;
  }
  return error.c_str();
}

}  // extern "C"

int main() {
  const shell::PageParams params = read_params();
  console::Settings settings;
  settings.speed_percent = params.speed_percent;
  settings.seed = params.seed;
  versus_games = params.versus;
  Page page;
  console::web::PageStore store;
  for (;;) {
    if (pending_net) {
      const int role = pending_net;
      pending_net = 0;
      try {
        play_net_game(page, store, settings, role);
      } catch (const console::web::NewGame&) {
      }
      continue;
    }
    play_one_game(page, store, settings);
  }
}
