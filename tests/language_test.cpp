// The language of the game's texts: chosen from the player's settings as
// GNU gettext chooses, read from a compiled catalogue, the same game in
// every language, and the screen shown again in a new language where it
// stands (the page's switch).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/language/catalogue.h"
#include "console/headless/headless.h"
#include "console/language/language.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "fight/tuning.h"
#include "shell/language.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "shell/trace.h"
#include "tests/catalogues.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using console::Catalogue;
using console::LocaleSettings;
using testing_support::InLanguage;

// ------------------------------------------------------------ the choice

TEST(LanguageChoice, AsGettextReadsTheLocaleAndLanguageWithFrenchForTheRest) {
  struct Case {
    const char* messages;  // the locale of messages, as setlocale takes it
    const char* language;  // LANGUAGE
    const char* shown;
  };
  const Case cases[] = {
      {"", "", "fr"},  // nothing set, or a locale the machine lacks
      {"C", "", "fr"},
      {"POSIX", "", "fr"},
      {"C.UTF-8", "", "fr"},
      {"en_US.UTF-8", "", "en"},
      {"en_GB", "", "en"},
      {"en", "", "en"},
      {"fr_FR.UTF-8", "", "fr"},
      {"de_DE.UTF-8", "", "fr"},  // no catalogue: the game as it always was
      // LANGUAGE comes first, and the first language there is wins ...
      {"fr_FR.UTF-8", "en", "en"},
      {"de_DE.UTF-8", "de:en_GB:fr", "en"},
      {"en_US.UTF-8", "fr:en", "fr"},  // French is there without a catalogue
      {"en_US.UTF-8", "pt_BR", "fr"},  // ... and the locale is not tried after it
      {"en_US.UTF-8", "C:en", "fr"},
      {"sr_RS@latin", "", "fr"},
      {"en_US@euro", "", "en"},
      {"C.UTF-8", "en", "en"},  // glibc honours LANGUAGE in C.UTF-8 ...
      {"C", "en", "fr"},        // ... but never in C or POSIX
      {"POSIX", "en_US:en", "fr"},
  };
  const auto has_catalogue = [](const std::string& name) { return name == "en"; };
  for (const Case& c : cases)
    EXPECT_EQ(console::choose_language({c.messages, c.language}, "fr", has_catalogue), c.shown)
        << "messages '" << c.messages << "', LANGUAGE '" << c.language << "'";
}

TEST(LanguageChoice, TriesALocaleFromTheMostSpecificNameDown) {
  std::vector<std::string> asked;
  const auto record = [&](const std::string& name) {
    asked.push_back(name);
    return false;
  };
  console::choose_language({"pt_BR.UTF-8@x", ""}, "fr", record);
  EXPECT_EQ(asked, (std::vector<std::string>{"pt_BR@x", "pt@x", "pt_BR", "pt"}));
  asked.clear();
  console::choose_language({"de_AT.UTF-8", "de_AT:sr@latin"}, "fr", record);
  EXPECT_EQ(asked, (std::vector<std::string>{"de_AT", "de", "sr@latin", "sr"}));
}

// The process's own settings, as setlocale(LC_ALL, "") would read them.
class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : names) {
      const char* value = std::getenv(name);
      if (value) saved[name] = value;
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const char* name : names) {
      ::unsetenv(name);
      if (saved.count(name)) ::setenv(name, saved[name].c_str(), 1);
    }
  }
  static constexpr const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
  std::map<std::string, std::string> saved;
};

TEST_F(Environment, LcAllThenLcMessagesThenLangNameTheLocaleAndOneTheMachineLacksCountsAsNone) {
  // C.UTF-8 is the one locale every machine of this kind has.
  struct Case {
    const char *lc_all, *lc_messages, *lang, *language;
    const char* messages;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, "C.UTF-8", nullptr, "C.UTF-8"},
      {nullptr, "C.UTF-8", "POSIX", nullptr, "C.UTF-8"},
      {"POSIX", "C.UTF-8", "C.UTF-8", "en", "POSIX"},
      {"", "", "C.UTF-8", "", "C.UTF-8"},  // set but empty: as unset
      {nullptr, nullptr, "xx_YY.UTF-8", "en", ""},
      // setlocale takes every category or none: one it lacks spoils the rest.
      {nullptr, "C.UTF-8", "xx_YY.UTF-8", nullptr, ""},
  };
  for (const Case& c : cases) {
    const char* values[] = {c.lc_all, c.lc_messages, c.lang, c.language};
    for (int i = 0; i < 4; ++i) {
      if (values[i]) ::setenv(names[i], values[i], 1);
      if (!values[i]) ::unsetenv(names[i]);
    }
    const LocaleSettings s = console::locale_settings();
    EXPECT_EQ(s.messages, c.messages) << c.lc_all << "," << c.lc_messages << "," << c.lang;
    EXPECT_EQ(s.language, c.language ? c.language : "");
  }
}

TEST(LanguageOption, FrAndEnAreTheLanguagesThereAre) {
  EXPECT_EQ(shell::languages(), (std::vector<std::string>{"fr", "en"}));
  EXPECT_EQ(shell::languages_named(), "fr or en");
}

// -------------------------------------------------------- the catalogue

// A compiled catalogue of `entries`, in either byte order, as msgfmt lays
// one out: the header, the two tables, then the strings.
std::string mo_of(const std::vector<std::pair<std::string, std::string>>& entries, bool big_endian = false) {
  std::string out;
  const auto word = [&](std::uint32_t w) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(big_endian ? w >> (24 - 8 * i) : w >> (8 * i));
  };
  const std::uint32_t n = static_cast<std::uint32_t>(entries.size()), texts = 28, translations = texts + 8 * n;
  word(0x950412de);
  word(0);
  word(n);
  word(texts);
  word(translations);
  word(0);
  word(translations + 8 * n);
  std::string strings;
  const std::uint32_t at = texts + 16 * n;
  for (const bool second : {false, true})
    for (const auto& e : entries) {
      const std::string& s = second ? e.second : e.first;
      word(static_cast<std::uint32_t>(s.size()));
      word(at + static_cast<std::uint32_t>(strings.size()));
      strings += s;
      strings += '\0';
    }
  return out + strings;
}

TEST(Catalogue, ReadsACompiledCatalogueInEitherByteOrder) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"", "Content-Type: text/plain; charset=UTF-8\n"}, {"Aide", "Help"}, {"Quitter", "Quit"}};
  for (const bool big : {false, true}) {
    std::string error;
    const auto c = Catalogue::from_mo(mo_of(entries, big), error);
    ASSERT_TRUE(c) << error;
    EXPECT_STREQ(c->find("Aide"), "Help");
    EXPECT_STREQ(c->find("Quitter"), "Quit");
    EXPECT_EQ(c->find("Retour"), nullptr);
    EXPECT_EQ(c->entries().size(), 2u) << "the header is no text";
  }
}

TEST(Catalogue, RefusesWhatIsNotOneInOneLine) {
  const std::string good = mo_of({{"Aide", "Help"}});
  std::string outside = good;
  outside[28 + 12] = '\x7f';  // the translation's offset, far past the end
  std::string unended = good;
  unended.back() = 'x';
  const struct {
    std::string bytes;
    const char* says;
  } cases[] = {
      {"", "not a compiled message catalogue"},
      {"GIF89a", "not a compiled message catalogue"},
      {good.substr(0, 18), "cut short"},
      {good.substr(0, good.size() - 3), "outside the file"},
      {outside, "outside the file"},
      {unended, "outside the file"},
      {mo_of({{"", "Content-Type: text/plain; charset=ISO-8859-1\n"}}), "not UTF-8"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Catalogue::from_mo(c.bytes, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(console::read_catalogue("/nonexistent/gronak.mo", error));
  EXPECT_EQ(error, "cannot read '/nonexistent/gronak.mo': No such file or directory");
}

TEST(Catalogue, TextsWithoutATranslationAreShownAsWritten) {
  const std::vector<std::pair<std::string, std::string>> entries = {{"Aide", "Help"}};
  console::use_catalogue(std::make_shared<const Catalogue>(entries));
  EXPECT_STREQ(console::tr("Aide"), "Help");
  const char* untranslated = "Quitter";
  EXPECT_EQ(console::tr(untranslated), untranslated);
  console::use_catalogue(nullptr);
  EXPECT_STREQ(console::tr("Aide"), "Aide");
}

TEST(Catalogue, FillPutsEachValueInItsBlank) {
  EXPECT_EQ(console::fill("%s : ligne %i, 100%%", {"a.rec", "3"}), "a.rec : ligne 3, 100%");
  EXPECT_EQ(console::fill("%s and %s", {"one"}), "one and ");
}

// ------------------------------------------------- one game, every language

// Each committed recording, played back headless in each language, ends in
// the same state, though what it shows on the way differs.
TEST(OneGameEveryLanguage, EachRecordingEndsInTheSameStateInEveryLanguage) {
  const fs::path recordings = fs::path(GRONAK_SOURCE_DIR) / "tests" / "replays";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(recordings)) {
    if (entry.path().extension() != ".rec") continue;
    ++files;
    std::map<std::string, std::string> state, trace;
    for (const std::string& language : shell::languages()) {
      const InLanguage in(language);
      fight::restore_program_start();
      std::string error;
      auto events = console::replay::load(entry.path().string(), error);
      ASSERT_TRUE(events) << error;
      std::ostringstream out;
      const auto outcome = console::replay::play_headless(std::move(*events), shell::main, shell::trace_state, out);
      EXPECT_EQ(outcome.kind, console::replay::Outcome::Complete) << entry.path() << " in " << language;
      state[language] = shell::trace_state();
      trace[language] = out.str();
    }
    for (const std::string& language : shell::languages()) {
      EXPECT_EQ(state[language], state["fr"]) << entry.path() << " in " << language;
      if (language != "fr") {
        EXPECT_NE(trace[language], trace["fr"]) << entry.path() << " showed nothing in " << language;
      }
    }
  }
  EXPECT_GT(files, 0);
}

// ------------------------------------------------------ the page's switch

// The page switches the catalogue, then asks for the screen again: here the
// front end does both at the key, as the page does between two keys.
class SwitchingTerm : public console::Headless {
 public:
  console::Key read_key() override {
    const console::Key k = Headless::read_key();
    if (k.command == console::Command::redraw) console::use_catalogue(testing_support::built_catalogue("en"));
    return k;
  }
};

TEST(LanguageSwitch, TheScreenComesBackInTheNewLanguageWhereTheGameStoodAndNothingIsRecorded) {
  const auto play = [](SwitchingTerm& term) {
    console::MemoryStore store;
    shell::Session::Options o;
    o.settings.seed = 7;
    o.store = &store;
    shell::Session session(term, o);
    session.continue_from({});
    term.polls_after_end_limit = 0;
    EXPECT_THROW(session.run(), console::ScriptEnded);
    return session.text();
  };
  // Into a bout, a step, then the menu with the marker on Aide.
  const auto script = [](SwitchingTerm& term) -> SwitchingTerm& {
    term.key('x').exe().key('x').idle(3).right().idle(2).esc().down();
    return term;
  };
  SwitchingTerm plain;
  const std::string recorded = play(script(plain));
  const std::string state = shell::trace_state();

  SwitchingTerm switched;
  script(switched).command(console::Command::redraw);
  const std::string recorded_switched = play(switched);
  console::use_catalogue(nullptr);
  EXPECT_EQ(recorded_switched, recorded) << "the switch is no event of the game";
  EXPECT_EQ(shell::trace_state(), state);
  const auto before = testing_support::rows_of(plain.shown()), after = testing_support::rows_of(switched.shown());
  EXPECT_EQ(before[2], "*   Retour au jeu   X");
  EXPECT_EQ(before[3], "* \xdb Aide            |");
  EXPECT_EQ(after[2], "*   Resume game     X");
  EXPECT_EQ(after[3], "* \xdb Help            |");
}

// The page's playback, handed over at its end, waits there for the
// player's first key: a switch meanwhile shows that last screen again in
// the new language, still the end, and the key is still the game's first.
TEST(LanguageSwitch, AtTheEndOfAPlaybackHandedOverTheSwitchLeavesItWaitingThere) {
  const std::string mid_bout = "gronak-replay 1\nkey 120\nkey 28\nkey 13\nseed 11\nidle 3\n";
  console::MemoryStore store;
  shell::Session::Options o;
  o.store = &store;
  o.take_over_at_end = true;
  o.name = "mid_bout.rec";
  SwitchingTerm term;
  // The whole playback, the switch, a look at the screen it shows again, the key.
  term.idle(1000000).command(console::Command::redraw).idle(1000).right().idle(4);
  term.polls_after_end_limit = 0;
  shell::Session session(term, o);
  session.watch(testing_support::parsed(mid_bout));
  EXPECT_THROW(session.run(), console::ScriptEnded);
  console::use_catalogue(nullptr);
  EXPECT_EQ(session.text().substr(0, mid_bout.size() + 13), mid_bout + "key 0\nkey 77\n");
  EXPECT_EQ(term.notices, (std::vector<std::string>{"mid_bout.rec rejoué jusqu'au bout : à toi de jouer",
                                                    "mid_bout.rec played back: the game is yours now"}));
  // Said to be the end all along, in one language then the other.
  std::vector<std::string> said;
  for (const console::PlaybackState& state : term.states) said.push_back(state.text);
  ASSERT_GE(said.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(said.end() - 3, said.end()),
            (std::vector<std::string>{"Fin : une touche pour jouer, q pour sortir", "End: a key plays on, q stops", ""}));
}

}  // namespace
