// Every catalogue fits the game: each screen, walked in the game's French
// and in each language, keeps its rows (no text past column 21 or onto a
// row the French leaves blank), its frame and the cursor where the French
// leaves them; and each text of the template, translated, keeps the width,
// newline and plain ASCII that its kind asks for, a legend of keys its
// entries within a row of the LCD.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/language/catalogue.h"
#include "console/headless/headless.h"
#include "console/keymap.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "console/recording/state_store.h"
#include "shell/language.h"
#include "shell/netplay/play.h"
#include "shell/netplay/texts.h"
#include "shell/shell.h"
#include "tests/catalogues.h"
#include "tests/fight_support_test.h"
#include "tests/net/fake_line.h"
#include "tests/net/seat.h"

namespace {

using console::Headless;
using testing_support::InLanguage;
namespace kc = console::keycode;

// The languages beside the game's own.
std::vector<std::string> translations() { return {shell::languages().begin() + 1, shell::languages().end()}; }

// ---------------------------------------------------------- the screens

// Every screen of the program: the intro, the menu, the seven help screens,
// the credits with their stops and last screen, the level screen, a bout,
// the panic screen, the menu with a game in progress, the exit screen.
void walk_the_program(Headless& term) {
  term.key('x');                                                  // the intro
  term.down().exe().exe().down().esc();                           // commands, pages 1 and 2
  term.down().exe().down().down().down().esc().esc();             // special moves, pages 1 to 4
  term.down().down().exe().key('x');                              // the credits' logo,
  term.idle(1).key('x').idle(1).key('x').key('x');                // their two stops, their end
  term.exe().key('x').idle(3).key(kc::f6).key('x').idle(3).esc(); // a bout, the panic screen
  term.up().exe().key('x');                                       // Quitter, the exit screen
  try {
    shell::main();
  } catch (const console::ScriptEnded&) {
    ADD_FAILURE() << "the walk did not reach the end of the program";
  }
  EXPECT_TRUE(term.script_done()) << "the walk went astray";
}

// Every end of a bout: each comment of both tables, the game over and the
// champion screens, each over a fight screen as the match loop leaves it.
class EndsOfBouts : public fight_testing::FightGame {
 public:
  void TestBody() override {}
  void walk() {
    struct End {
      int win_lose, rnd, level, lives;
    };
    std::vector<End> ends;
    for (int rnd : {0, 20, 40, 60, 80})
      for (int win_lose : {1, 0}) ends.push_back({win_lose, rnd, 5, 3});
    ends.push_back({0, 50, 5, 1});   // the last life: game over
    ends.push_back({1, 50, 20, 2});  // the 20th level: the champion
    for (const End& e : ends) {
      SetUp();
      term.clear_frames();
      fight::level = e.level;
      fight::mon_perso.lives = e.lives;
      (e.win_lose ? fight::ennemi : fight::mon_perso).health = -1;
      term.exe().key('x');  // the prompt, the result
      if ((e.win_lose == 0 && e.lives == 1) || (e.win_lose == 1 && e.level == 20)) term.key('x');
      next_draws({e.rnd});
      console::cls();
      fight::setscreen();
      fight::fin_jeu(e.win_lose);
      for (const Headless::Frame& f : term.frames()) frames.push_back(f);
    }
  }
  std::vector<Headless::Frame> frames;
};

// A versus match's own screens: each bout's, with its number and the score,
// its fight screen's banner and the prompt that ends it, and the winner's
// screen with each of its comments (won two bouts to none, and to one).
class VersusMatches : public fight_testing::VersusGame {
 public:
  void TestBody() override {}
  void walk() {
    for (const std::vector<int>& winners : {std::vector<int>{2, 1, 2}, std::vector<int>{1, 1}}) {
      SetUp();
      term.clear_frames();
      fight::coeff_touche = 101;  // every strike lands
      for (const int player : winners) {
        term.exe();  // the bout's screen
        // Player 2 steps up to player 1, and the winner punches until the other is down.
        for (int i = 0; i < 16; ++i) term.idle(1).extended(kc::left, 2);
        for (int i = 0; i < 100; ++i) {
          if (player == 2) term.idle(1);
          term.key(kc::optn, player);
          if (player == 1) term.idle(1);
        }
        term.idle(2).exe();  // the prompt that ends the bout
      }
      term.key('x');  // the winner's screen
      try {
        fight::fight();
      } catch (const console::ScriptEnded&) {
        ADD_FAILURE() << "the versus match did not reach its winner's screen";
      }
      EXPECT_TRUE(term.script_done()) << "the versus match went astray";
      for (const Headless::Frame& f : term.frames()) frames.push_back(f);
    }
  }
  std::vector<Headless::Frame> frames;
};

using Walk = std::function<std::vector<Headless::Frame>()>;

std::vector<Headless::Frame> program_frames() {
  fight::restore_program_start();
  Headless term;
  console::Settings s;
  s.seed = 12345;
  console::install(term, s);
  walk_the_program(term);
  return term.frames();
}

std::vector<Headless::Frame> end_frames() {
  EndsOfBouts ends;
  ends.walk();
  return ends.frames;
}

std::vector<Headless::Frame> versus_frames() {
  VersusMatches match;
  match.walk();
  fight::restore_program_start();
  return match.frames;
}

// A network match's own screens, each as the player sees it: the host's
// waiting screen with its address (and without, as the page's), the
// handshake, the guest's screen, and each way a match ends early: the line
// gone silent, the other player gone, the two games found to differ.
std::vector<Headless::Frame> network_frames() {
  using namespace std::chrono_literals;
  std::vector<Headless::Frame> frames;
  const auto keep = [&](const console::Display& d) {
    if (frames.empty() || !(frames.back().display.text == d.text) || frames.back().display.showing_bitmap != d.showing_bitmap)
      frames.push_back({Headless::Frame::Pause, console::Duration{0}, d});
  };
  namespace texts = netplay::texts;
  struct Ending {
    netplay::Ending::Kind kind;  // what the screen it ends on says
    std::vector<std::string> where;
    bool silent = false, leaves = false, wrong_sums = false;
  };
  for (const Ending& e : {Ending{netplay::Ending::lost, {"192.0.2.7:47662"}, true},
                          Ending{netplay::Ending::left_there, {}, false, true},
                          Ending{netplay::Ending::desync, {}, false, false, true}}) {
    fight::restore_program_start();
    testing_support::FakeLine line({.delay = 10ms});
    testing_support::Peer peer(line.guest(), 30ms);
    peer.wrong_sums = e.wrong_sums;
    bool left = false;
    testing_support::Seat seat(
        [&](console::Duration at) {
          if (at == 200ms) line.connect();  // the host waits until then
          if (at >= 1500ms && e.silent) line.cut();
          if (at >= 1500ms && e.leaves && !left) {
            peer.link.leave();
            left = true;
          }
          line.set_now(at);
          peer.step(at);
        },
        [] { return std::nullopt; });
    seat.on_present = [&] { keep(seat.shown); };
    netplay::Config config;
    config.role = netplay::Role::host;
    config.version = "1.0.0";
    config.seed = 77;
    config.tick = 30ms;
    console::MemoryStore store;
    shell::Session::Options options;
    options.store = &store;
    const netplay::Result r = netplay::play_match(seat, line.host(), config, options, e.where);
    EXPECT_EQ(r.kind, netplay::Result::ended);
    EXPECT_EQ(r.ending.kind, e.kind);
  }
  // The guest reaching a host that never answers, until its player gives up:
  // the terminal's, which names the host, and the page's, which names none.
  const struct {
    std::vector<std::string> where;
  } guests[] = {{{"gronak.example.org:47662"}}, {{}}};
  for (const auto& g : guests) {
    testing_support::FakeLine line;
    console::Duration now{0};
    testing_support::Seat seat([&](console::Duration at) { now = at; },
                               [&]() -> std::optional<console::Key> {
                                 if (now < 300ms) return std::nullopt;
                                 return console::Key{console::keycode::esc};
                               });
    seat.on_present = [&] { keep(seat.shown); };
    netplay::Config config;
    config.role = netplay::Role::guest;
    config.version = "1.0.0";
    config.tick = 30ms;
    if (!g.where.empty()) config.reach_for = 30s;  // the terminal's says when it gives up
    console::MemoryStore store;
    shell::Session::Options options;
    options.store = &store;
    EXPECT_EQ(netplay::play_match(seat, line.guest(), config, options, g.where).kind, netplay::Result::gave_up);
  }
  fight::restore_program_start();
  return frames;
}

bool is_frame(unsigned char c) {
  for (const char f : std::string("*|/Z^vX"))
    if (c == static_cast<unsigned char>(f)) return true;
  return false;
}

// What a screen of a catalogue must keep of the French one at the same step.
std::string misfit(const console::Display& fr, const console::Display& other) {
  if (fr.showing_bitmap != other.showing_bitmap) return "a picture on one side only";
  if (fr.showing_bitmap) return fr.lcd == other.lcd ? "" : "the picture differs";
  const console::Screen &a = fr.text, &b = other.text;
  for (int y = 1; y <= console::rows; ++y) {
    const std::string row_a = a.row(y), row_b = b.row(y);
    if (row_a == std::string(console::columns, ' ') && row_b != row_a) return "row " + std::to_string(y) + " is not blank";
    for (int x = 1; x <= console::columns; ++x) {
      const unsigned char ca = a.at(x, y), cb = b.at(x, y);
      const std::string at = "row " + std::to_string(y) + ", column " + std::to_string(x);
      if ((x == 1 || x == console::columns) && is_frame(ca) && cb != ca) return "the frame is broken at " + at;
      const bool plain = cb >= 32 && cb < 127;
      if (!plain && cb != ca) return "code " + std::to_string(cb) + ", not plain ASCII, at " + at;
    }
  }
  if (a.cursor_x() != b.cursor_x() || a.cursor_y() != b.cursor_y()) return "the cursor is elsewhere";
  return "";
}

std::string dump(const console::Display& d) {
  if (d.showing_bitmap) return "[lcd]\n";
  std::string out;
  for (int y = 1; y <= console::rows; ++y) out += "|" + d.text.row(y) + "|\n";
  return out;
}

TEST(TranslatedScreens, EveryScreenOfEachCatalogueKeepsTheRowsFrameAndPausesOfTheFrench) {
  for (const auto& [what, walk] : {std::pair<const char*, Walk>{"the program", program_frames},
                                   std::pair<const char*, Walk>{"the ends of bouts", end_frames},
                                   std::pair<const char*, Walk>{"a versus match", versus_frames},
                                   std::pair<const char*, Walk>{"a network match", network_frames}}) {
    const std::vector<Headless::Frame> french = walk();
    for (const std::string& language : translations()) {
      SCOPED_TRACE(std::string(what) + " in " + language);
      std::vector<Headless::Frame> frames;
      {
        const InLanguage in(language);
        frames = walk();
      }
      // The same screens, waits and pauses, one for one.
      ASSERT_EQ(frames.size(), french.size());
      int translated = 0;
      for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].kind, french[i].kind) << "screen " << i;
        EXPECT_EQ(frames[i].length.count(), french[i].length.count()) << "screen " << i;
        const std::string why = misfit(french[i].display, frames[i].display);
        EXPECT_EQ(why, "") << "screen " << i << ":\n" << dump(french[i].display) << "in " << language << ":\n"
                           << dump(frames[i].display);
        translated += !(frames[i].display.text == french[i].display.text);
      }
      EXPECT_GT(translated, 0) << "no screen is in " << language;
    }
  }
}

// A few screens in English as a player reads them, written out here: each
// is one the walks show.
TEST(TranslatedScreens, AFewScreensInEnglishReadAsWrittenHere) {
  const auto marked = [](std::string row) {
    row[2] = static_cast<char>(219);  // the menus' marker
    return row;
  };
  using Rows = std::vector<std::string>;
  const std::string blank(console::columns, ' ');
  const struct {
    const char* what;
    Walk walk;
    Rows rows;
  } screens[] = {
      {"the menu, on Help", program_frames,
       {"////// GRONAK ///////", "******* v1.0 ********", "*   Fight!          X", marked("*   Help            |"),
        "*   Credits         |", "*   Quit            X", "*********************", blank}},
      {"the commands' first page", program_frames,
       {"////// GRONAK ///////", "***** Commands ******", "*[RGHT] Step right  X", "*[LEFT] Step left   |",
        "*[CTRL] Head-butt   |", "*[OPTN] Punch       v", "*********************", blank}},
      {"a special move", program_frames,
       {"////// GRONAK ///////", "*** Special moves ***", "*[CTRL][OPTN][VARS] ^", "*The enemy is thrown|",
        "*Power: 3           |", "*                   v", "*********************", blank}},
      {"the winner of a versus match", versus_frames,
       {"   PLAYER 1 WINS!    ", blank, "    Score: 2 - 0     ", blank, "Two rounds to nil,   ",
        "no arguing with that!", blank, blank}},
      {"a network match whose line went silent", network_frames,
       {"   NETWORK MATCH     ", blank, "  CONNECTION LOST    ", blank, " No word from the    ",
        " other player in 5 s.", blank, "    Press [EXE]!     "}},
      {"a network match whose games differ", network_frames,
       {"   NETWORK MATCH     ", blank, "  OUT OF SYNC        ", blank, " The two games are   ",
        " no longer the same. ", blank, "    Press [EXE]!     "}},
      {"a guest reaching the page of an invitation", network_frames,
       {"   NETWORK MATCH     ", blank, " Reaching the other  ", " player...           ", blank, blank, blank,
        " [ESC] cancels       "}},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.what);
    std::vector<Headless::Frame> frames;
    {
      const InLanguage in("en");
      frames = screen.walk();
    }
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const Headless::Frame& f) {
      return !f.display.showing_bitmap && testing_support::rows_of(f.display) == screen.rows;
    })) << "no screen of the walk reads so in English";
  }
}

// ------------------------------------------------------------ the texts

// The template's entries: each text and what the sources say it is.
struct Entry {
  std::string text;
  std::string kind;  // "#." comments: a screen text, a message, a page text
};

std::string unquoted(const std::string& line) {
  std::string out;
  for (std::size_t i = line.find('"') + 1; i + 1 < line.size(); ++i) {
    if (line[i] == '\\' && i + 2 < line.size()) {
      const char n = line[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += line[i];
    }
  }
  return out;
}

std::vector<Entry> template_entries() {
  std::ifstream in(std::string(GRONAK_SOURCE_DIR) + "/po/gronak.pot");
  std::vector<Entry> out;
  std::string kind;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#. ", 0) == 0) kind += line.substr(3) + "\n";
    if (line.rfind("msgid \"", 0) == 0) {
      const std::string text = unquoted(line);
      if (!text.empty()) out.push_back({text, kind});
      kind.clear();
    }
  }
  return out;
}

bool says(const Entry& e, const char* what) { return e.kind.find(what) != std::string::npos; }
bool one_line(const std::string& s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return true;
}

// A screen text's translation: its width, its newline, plain ASCII, and the
// frame the French has at its ends.
std::string text_misfit(const std::string& fr, const std::string& other) {
  if (other.size() != fr.size()) return "is " + std::to_string(other.size()) + " characters, not " + std::to_string(fr.size());
  if ((fr.back() == '\n') != (other.back() == '\n')) return "has its newline changed";
  for (std::size_t i = 0; i + (fr.back() == '\n') < fr.size(); ++i)
    if (other[i] < 32 || other[i] > 126) return "is not plain ASCII";
  const std::size_t last = fr.size() - 1 - (fr.back() == '\n');
  if (fr[0] == '*' && (other[0] != '*' || other[last] != fr[last])) return "breaks the frame";
  return "";
}

// A legend of keys ("F2:sauver F3:revenir"): entries "key:what" parted by
// single blanks, each drawn on a row of the LCD in its font in the window's
// strip, so plain ASCII and at most 21 characters. Empty when `text` is one.
std::string legend_misfit(const std::string& text) {
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(at, end - at);
    const std::size_t colon = entry.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == entry.size()) return "'" + entry + "' is no key:what";
    if (entry.size() > static_cast<std::size_t>(console::columns)) return "'" + entry + "' is wider than a row";
    for (const char c : entry)
      if (c < 33 || c > 126) return "'" + entry + "' is not plain ASCII";
    at = end + 1;
  }
  return "";
}

// The texts each language writes as the French does, and why; every other
// text of the template must read otherwise in it.
const std::map<std::string, std::vector<std::string>> the_same_in = {
    {"en",
     {
         "     GAME OVER      ",      // the French screen says it in English already
         "***** Level %i *****\n",   // so does the level's banner
         "     <<Health>>    \n",    // and the health bar's title
         "      Graph 100     \n",   // the calculator's name
         "*   Credits         |",     // a word of both languages
         "Testing:            \n",   // the credits' English heading, as the French has it
         "E-mail: qev.studios@\n",   // an address
         "pause",                     // a word of both languages
         "Code",                      // so is the label of a match's code
         "*[ESC] Menu     Esc |",     // the versus help's row of a key both share, names alone
         "code:%s",                   // the legend's word for an online match's code
     }},
};

TEST(TranslatedTexts, EachTextOfTheTemplateTranslatedKeepsWhatItsKindAsks) {
  const std::vector<Entry> entries = template_entries();
  // The menu's first line, a screen text; a notice, a message; a page's label.
  for (const auto& [text, kind] : {std::pair{"*   Fight !         X", "21 x 8 screen"},
                                   std::pair{"Sauvegarde faite", "beside the screen"},
                                   std::pair{"Nouvelle partie", "web page"}})
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.text == text && says(e, kind); }))
        << "po/gronak.pot has no " << kind << " '" << text << "'";
  // A legend, which the test below knows by its form.
  EXPECT_EQ(legend_misfit(console::session_legend), "");
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.text == console::session_legend; }));
  for (const std::string& language : translations()) {
    const auto catalogue = testing_support::built_catalogue(language);
    ASSERT_TRUE(catalogue);
    for (const Entry& e : entries) {
      const char* found = catalogue->find(e.text);
      ASSERT_TRUE(found) << language << " lacks '" << e.text << "' (make pot, then translate it in po/" << language
                         << ".po)";
      const std::string other = found;
      const auto& same = the_same_in.count(language) ? the_same_in.at(language) : std::vector<std::string>{};
      if (std::find(same.begin(), same.end(), e.text) == same.end()) {
        EXPECT_NE(other, e.text) << language << ": '" << e.text << "' is left in French (translate it in po/"
                                 << language << ".po, or name it among the texts that stay the same)";
      } else {
        EXPECT_EQ(other, e.text) << language << ": '" << e.text << "' is named among the texts that stay the same";
      }
      if (says(e, "21 x 8 screen")) {
        EXPECT_EQ(text_misfit(e.text, other), "") << language << ": '" << other << "' for '" << e.text << "'";
      }
      if (says(e, "one line")) {
        EXPECT_TRUE(one_line(other)) << language << ": '" << other << "'";
      }
      if (legend_misfit(e.text).empty()) {
        EXPECT_EQ(legend_misfit(other), "") << language << ": the legend '" << other << "' for '" << e.text << "'";
      }
      EXPECT_FALSE(e.kind.empty()) << "'" << e.text << "' has no kind";
    }
  }
}

}  // namespace
