// A player's session: the game kept as it goes and continued, rewind, quick
// save and load, a playback the viewer drives, and the cut of a recording at
// a key that all of them come down to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless/headless.h"
#include "console/keymap.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "shell/trace.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
namespace replay = console::replay;
using console::Command;
using console::Headless;
using console::MemoryStore;
using replay::Event;
using shell::Session;
namespace key = console::keycode;


Session::Options options_with(MemoryStore* store, std::uint32_t seed = 7) {
  Session::Options o;
  o.settings.seed = seed;
  o.store = store;
  return o;
}

// Runs a session until the script runs out (the player walks away, or the
// terminal goes); the session is left as it stood.
void play_until_script_ends(Session& session, Headless& term) {
  term.polls_after_end_limit = 0;
  EXPECT_THROW(session.run(), console::ScriptEnded);
}

// A new game played on `term` until its script runs out, and left as the
// program leaves it when it ends; what it recorded.
std::string play_new_game(Headless& term, MemoryStore& store) {
  Session session(term, options_with(&store));
  session.continue_from({});
  play_until_script_ends(session, term);
  session.finish();
  return session.text();
}

// The same events played back to the end at speed 0: where they lead.
Point where_events_lead(const std::vector<Event>& events) {
  Headless term;
  term.polls_after_end_limit = 0;
  MemoryStore none;
  Session session(term, options_with(&none));
  session.continue_from(events);
  EXPECT_THROW(session.run(), console::ScriptEnded);
  return here();
}

// The key that ends the intro, then Fight !, the level screen's key, and
// `ticks` ticks with no key.
Headless& into_a_bout(Headless& term, int ticks) {
  return term.key('x').exe().key('x').idle(ticks);
}

TEST(RecordingCut, AKeyPressIsItsKeyEventOrTheZeroBeforeAnArrowsCode) {
  const auto events = parsed(
      "gronak-replay 1\nkey 28\nseed 5\nidle 3\nkey 0\nkey 72\nkey 111\nidle 2\nkey 0\nkey 0\nkey 0\nkey 80\n");
  EXPECT_EQ(replay::key_starts(events), (std::vector<std::size_t>{0, 3, 5, 7, 9}));
  const struct {
    std::size_t key;
    std::size_t events;
  } cases[] = {{0, 0}, {1, 3}, {2, 5}, {3, 7}, {4, 9}, {5, 11}, {99, 11}};
  for (const auto& c : cases) {
    const auto cut = replay::cut_at_key(events, c.key);
    ASSERT_EQ(cut.size(), c.events) << "key " << c.key;
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), events.begin(),
                           [](const Event& a, const Event& b) { return a.kind == b.kind && a.value == b.value; }));
  }
  EXPECT_EQ(replay::text_of(replay::cut_at_key(events, 2)),
            "gronak-replay 1\nkey 28\nseed 5\nidle 3\nkey 0\nkey 72\n");
}

TEST(SessionContinue, AGameLeftMidBoutContinuesAtTheSameScreenAndState) {
  MemoryStore store;
  Point left;
  {
    Headless term;
    into_a_bout(term, 15).key('o').idle(9).key('v').idle(4);
    play_new_game(term, store);
    left = here();
  }
  ASSERT_TRUE(store.game);
  ASSERT_EQ(fight::level, 1);

  Headless again;
  again.polls_after_end_limit = 0;
  Session session(again, options_with(&store));
  session.continue_from(parsed(*store.game), true);
  EXPECT_THROW(session.run(), console::ScriptEnded);
  EXPECT_EQ(here(), left);
  // Shown as it was, and nothing of the way there: the first screen presented
  // is the one the game stands at.
  EXPECT_EQ(rows_of(again.shown()), left.rows);
  for (const Headless::Frame& f : again.frames()) EXPECT_EQ(rows_of(f.display), left.rows);
}

TEST(SessionContinue, AMenuBeforeTheFirstBoutLeavesTheGameKeptBeforeAlone) {
  MemoryStore store;
  store.game = "gronak-replay 1\nkey 28\n";
  Headless term;
  term.key('x').down().down();
  play_new_game(term, store);
  EXPECT_EQ(store.game, "gronak-replay 1\nkey 28\n");
}

// Esc twice then any key dropped a game in progress without a word: it is
// kept, as an interrupted one is, and continues at the menu it was quit
// from, "Retour au jeu" offered; quitting with none leaves nothing.
TEST(SessionContinue, QuittingMidGameKeepsItToContinueAtTheMenuQuittingWithoutOneLeavesNothing) {
  for (const bool mid_game : {true, false}) {
    MemoryStore store;
    Headless term;
    if (mid_game) into_a_bout(term, 3).esc().esc().key('x');  // to the menu, Quitter, the exit screen's key
    if (!mid_game) term.key('x').esc().key('x');               // the intro, Quitter at once, the exit screen's key
    Session session(term, options_with(&store));
    session.continue_from({});
    term.polls_after_end_limit = 0;
    EXPECT_EQ(session.run().kind, Session::Result::ended) << mid_game;
    session.finish();
    if (!mid_game) {
      EXPECT_FALSE(store.game);
      EXPECT_EQ(session.warning(), "");
      continue;
    }
    ASSERT_TRUE(store.game);
    EXPECT_EQ(session.warning(), "the game in progress is kept: 'gronak --continue' takes it up again");
    const std::vector<Event> kept = parsed(*store.game);
    const std::vector<Event> whole = parsed(session.text());
    // The whole game ends on the Esc that quit and the exit screen's key.
    EXPECT_EQ(*store.game, replay::text_of(replay::cut_at_key(whole, replay::key_starts(whole).size() - 2)))
        << "the kept game stops before the key that quit";
    EXPECT_EQ(where_events_lead(kept).rows[2], "* \xdb Retour au jeu   X");
  }
}

TEST(SessionContinue, AGameLostLeavesNothingToContinue) {
  // A whole game lost, then Quitter: its last five key presses are the
  // last bout's prompt, the loss, the game over, and quitting.
  const auto lost = committed("lost_game.rec");
  const std::size_t keys = replay::key_starts(lost).size();
  MemoryStore store;
  Headless term;
  term.keys({key::exe, 'x', 'x'});  // the prompt, the loss, the game over: back to the menu
  Session session(term, options_with(&store));
  session.continue_from(replay::cut_at_key(lost, keys - 5));
  play_until_script_ends(session, term);
  EXPECT_EQ(fight::level, 0);
  EXPECT_EQ(console::display().text.row(3), "* \xdb Fight !         X");
  EXPECT_FALSE(store.game);
}

TEST(SessionContinue, AKeptGameOutOfSyncIsSetAsideAndANewGameStarts) {
  MemoryStore store;
  // A bout's poll where the game blocks for a key: the game cannot take it.
  store.game = "gronak-replay 1\nidle 4\n";
  Headless term;
  term.key('x');
  Session session(term, options_with(&store));
  session.continue_from(parsed(*store.game), true);
  play_until_script_ends(session, term);
  EXPECT_EQ(store.bad, "gronak-replay 1\nidle 4\n");
  EXPECT_NE(session.warning().find("out of sync at line 2"), std::string::npos) << session.warning();
  EXPECT_EQ(console::display().text.row(3), "* \xdb Fight !         X");  // the new game's menu
}

// ------------------------------------------------------------------ rewind

TEST(SessionRewind, F3GoesBackToTheScreenBeforeTheLastKeyAgainAndAgain) {
  MemoryStore store;
  Headless term;
  term.key('x').down().down().command(Command::rewind);
  play_new_game(term, store);
  EXPECT_EQ(console::display().text.row(4), "* \xdb Aide            |");

  Headless twice;
  twice.key('x').down().down().command(Command::rewind).command(Command::rewind);
  play_new_game(twice, store);
  EXPECT_EQ(console::display().text.row(3), "* \xdb Fight !         X");
}

TEST(SessionRewind, F3AfterThreeStrikesShowsTheBoutBeforeTheThird) {
  MemoryStore store;
  Headless before;
  into_a_bout(before, 12).key('o').idle(8).key('v').idle(8);
  play_new_game(before, store);
  const Point before_third = here();

  Headless term;
  into_a_bout(term, 12).key('o').idle(8).key('v').idle(8).key('c').idle(5).command(Command::rewind);
  const std::string session_text = play_new_game(term, store);
  EXPECT_EQ(here(), before_third);
  // What it leaves behind is one game that plays straight to that point.
  EXPECT_EQ(where_events_lead(parsed(session_text)), before_third);
  EXPECT_EQ(store.game, session_text);
}

// ------------------------------------------------------ quick save and load

TEST(SessionQuickSave, F4ReturnsToTheSavedPointWhateverHappenedSince) {
  MemoryStore store;
  Headless term;
  term.key('x').command(Command::quick_load).down().command(Command::quick_save).down().down().command(
      Command::quick_load);
  const std::string session_text = play_new_game(term, store);
  EXPECT_EQ(console::display().text.row(4), "* \xdb Aide            |");
  EXPECT_EQ(term.notices, (std::vector<std::string>{"Aucune sauvegarde", "Sauvegarde faite", "Sauvegarde reprise"}));
  EXPECT_EQ(session_text, *store.quick_save);
}

// Each command's notice replaces the last: after a save, F3 says it rewound,
// where "Sauvegarde faite" stayed and read as F3's result.
TEST(SessionQuickSave, EveryCommandSaysWhatItDidSoNoEarlierNoticeStandsForIt) {
  MemoryStore store;
  Headless term;
  term.key('x').down().command(Command::quick_save).down().command(Command::rewind).command(Command::quick_save)
      .command(Command::quick_load).command(Command::rewind);
  play_new_game(term, store);
  EXPECT_EQ(term.notices, (std::vector<std::string>{"Sauvegarde faite", "Rembobine d'une touche", "Sauvegarde faite",
                                                    "Sauvegarde reprise", "Rembobine d'une touche"}));
  EXPECT_EQ(console::display().text.row(3), "* \xdb Fight !         X") << "back before the first down";
}

TEST(SessionQuickSave, ALoadMidBoutPutsBackTheFightersAndTheRecordingPlaysStraight) {
  MemoryStore store;
  Headless saving;
  into_a_bout(saving, 10).key('o').idle(6).command(Command::quick_save);
  play_new_game(saving, store);
  const Point saved = where_events_lead(parsed(*store.quick_save));

  Headless term;
  term.key('x').command(Command::quick_load).idle(30).key('v').idle(7).command(Command::quick_load);
  const std::string session_text = play_new_game(term, store);
  EXPECT_EQ(here(), saved);
  EXPECT_EQ(where_events_lead(parsed(session_text)), saved);
}

TEST(SessionQuickSave, AnEditedQuickSaveIsRefusedAndThePlayerStaysWhereHeWas) {
  MemoryStore store;
  store.quick_save = "gronak-replay 1\nidle 4\n";
  Headless term;
  term.key('x').down().command(Command::quick_load);
  play_new_game(term, store);
  EXPECT_EQ(console::display().text.row(4), "* \xdb Aide            |");
  EXPECT_EQ(term.notices.back(), "La sauvegarde ne se rejoue pas");
}

// ------------------------------------------------------------ a playback

// A recording of a short game: into a bout, a few strikes.
std::vector<Event> a_short_game() {
  MemoryStore store;
  Headless term;
  into_a_bout(term, 6).key('o').idle(5).key('v').idle(5).key('c').idle(5);
  const std::string session_text = play_new_game(term, store);
  return parsed(session_text);
}

// The screen just before the level screen's key, and just before the first
// strike of a_short_game, in the trace's spelling.
const std::string level_screen =
    "|      Level : 1      |\n|                     |\n|                     |\n|      Vies : 3       |\n"
    "|                     |\n|                     |\n|                     |\n|                     |\n";
const std::string before_the_punch =
    "|***** Level 1 *****  |\n| 100 <<Health>>  100 |\n|                     |\n| O                0  |\n"
    "| )                [  |\n| M                M  |\n|ZZZZZZZZZZZZZZZZZZZZZ|\n|                     |\n";

TEST(SessionPlayback, PausedTheArrowsStepFromKeyToKey) {
  const auto game = a_short_game();
  ASSERT_EQ(replay::key_starts(game).size(), 6u);  // the intro's, Fight !, the level screen's, three strikes
  struct Case {
    std::vector<int> arrows;  // after pausing at once, in the intro
    long key;                 // where it stands: just before this key press
    std::string screen;
  } cases[] = {
      {{key::right}, 0, "[lcd]\n"},  // the intro's last picture
      {{key::right, key::right, key::right}, 2, level_screen},
      {{key::right, key::right, key::right, key::right, key::right, key::left}, 3, before_the_punch},
      {{key::right, key::right, key::left, key::left}, 0, "[lcd]\n"},
  };
  for (const Case& c : cases) {
    Headless term;
    term.key(' ');
    for (int a : c.arrows) term.extended(a);
    term.key('q');
    MemoryStore store;
    Session session(term, options_with(&store));
    session.watch(game);
    EXPECT_EQ(session.run().kind, Session::Result::stopped);
    ASSERT_FALSE(term.positions.empty());
    EXPECT_EQ(term.positions.back(), (std::pair<long, long>{c.key, 6})) << "key " << c.key;
    EXPECT_EQ(replay::trace_screen(console::display()), c.screen) << "key " << c.key;
  }
}

TEST(SessionPlayback, TakingOverPlaysOnLiveAndRecordsOneGame) {
  const auto game = a_short_game();
  MemoryStore store;
  Headless term;
  term.key(' ').extended(key::right).extended(key::right).extended(key::right).key('t').idle(4).key('o').idle(3);
  Session session(term, options_with(&store));
  session.watch(game);
  play_until_script_ends(session, term);
  const Point live = here();
  // The branch: the recording's first two key presses (the intro's, Fight !),
  // then the player's: 'o' on the level screen, whose bout takes seed 7.
  EXPECT_EQ(session.text(), "gronak-replay 1\nkey 120\nkey 28\nkey 111\nseed 7\nidle 3\n");
  EXPECT_EQ(where_events_lead(parsed(session.text())), live);
  session.finish();  // as the program does when it ends
  ASSERT_TRUE(store.game);
  EXPECT_EQ(*store.game, session.text());
  EXPECT_EQ(term.notices.back(), "A toi de jouer");
}

TEST(SessionPlayback, PaceAndPositionAreSaid) {
  const auto game = a_short_game();
  MemoryStore store;
  Headless term;
  term.key('+').key('+').key('-').key('-').key('-').key('-').key('-').key('-').key('q');
  Session session(term, options_with(&store));
  session.watch(game);
  EXPECT_EQ(session.run().kind, Session::Result::stopped);
  std::vector<std::string> said;
  for (const console::PlaybackState& s : term.states) said.push_back(s.text);
  // Each change once; the last key leaves the slowest pace as it was.
  EXPECT_EQ(said, (std::vector<std::string>{"Lecture 1x", "Lecture 2x", "Lecture 4x", "Lecture 2x", "Lecture 1x",
                                            "Lecture 0.5x", "Lecture 0.25x", "Lecture 0.125x", ""}));
  ASSERT_FALSE(term.positions.empty());
  EXPECT_EQ(term.positions.front(), (std::pair<long, long>{0, 6}));
}

TEST(SessionPlayback, TheEndOfARecordingWaitsThenAnyKeyStops) {
  const auto game = a_short_game();
  MemoryStore store;
  Headless term;
  term.idle(1'000'000).key('x');  // polls the playback's checks take; the key comes after its end
  Session session(term, options_with(&store));
  session.watch(game);
  EXPECT_EQ(session.run().kind, Session::Result::stopped);
  EXPECT_EQ(here(), where_events_lead(game));
  ASSERT_GE(term.states.size(), 2u);
  EXPECT_EQ(term.states[term.states.size() - 2].text, "Fin : t pour jouer, q pour sortir");
  EXPECT_TRUE(term.states[term.states.size() - 2].at_end);
  EXPECT_FALSE(term.states.back().active);
  EXPECT_FALSE(store.game);  // only a game played is kept
}

// ------------------------------------------------------------ the store

TEST(FileStore, KeepsGrowsForgetsAndSetsAsideInAFolderOfItsOwn) {
  const fs::path dir = scratch_dir() / "state" / "gronak";
  console::FileStore store(dir.string());
  std::string error;
  EXPECT_FALSE(store.kept(error));
  EXPECT_FALSE(fs::exists(dir));  // nothing kept, nothing made
  EXPECT_TRUE(store.keep("gronak-replay 1\nkey 28\n"));
  EXPECT_TRUE(store.keep_more("seed 4\n"));
  EXPECT_EQ(store.kept(error), "gronak-replay 1\nkey 28\nseed 4\n");
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(store.keep("gronak-replay 1\n"));
  EXPECT_EQ(slurp(dir / "game.rec"), "gronak-replay 1\n");
  EXPECT_TRUE(store.save_quick("gronak-replay 1\nkey 1\n"));
  EXPECT_EQ(store.quick(), "gronak-replay 1\nkey 1\n");
  const console::SetAside aside = store.set_aside();
  EXPECT_TRUE(aside.moved) << aside.why;
  EXPECT_EQ(aside.where, (dir / "game.rec.bad").string());
  EXPECT_FALSE(store.kept(error));
  EXPECT_EQ(slurp(dir / "game.rec.bad"), "gronak-replay 1\n");
  EXPECT_TRUE(store.keep("gronak-replay 1\n"));
  EXPECT_TRUE(store.forget());
  EXPECT_FALSE(fs::exists(dir / "game.rec"));
  EXPECT_TRUE(store.error().empty()) << store.error();
  fs::remove_all(dir.parent_path().parent_path());
}

TEST(FileStore, AFolderThatCannotBeMadeIsSaidAndNothingIsWritten) {
  const fs::path base = scratch_dir();
  fs::create_directories(base);
  std::ofstream(base / "file") << "x";
  console::FileStore store((base / "file" / "gronak").string());
  EXPECT_FALSE(store.keep("gronak-replay 1\n"));
  EXPECT_FALSE(store.save_quick("gronak-replay 1\n"));
  EXPECT_NE(store.error().find("cannot make"), std::string::npos) << store.error();
  fs::remove_all(base);
}

// Sets an environment variable for the life of the object.
struct Setenv {
  std::string name;
  std::optional<std::string> was;
  Setenv(const char* n, const char* value) : name(n) {
    if (const char* v = std::getenv(n)) was = v;
    ::setenv(n, value, 1);
  }
  ~Setenv() {
    if (was)
      ::setenv(name.c_str(), was->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
};

TEST(FileStore, TheFolderFollowsXdgStateHomeThenHome) {
  Setenv home("HOME", "/home/p");
  {
    Setenv state("XDG_STATE_HOME", "/tmp/st");
    EXPECT_EQ(console::FileStore::folder(), "/tmp/st/gronak");
  }
  Setenv state("XDG_STATE_HOME", "relative");  // to be ignored, as a relative one must
  EXPECT_EQ(console::FileStore::folder(), "/home/p/.local/state/gronak");
}

}  // namespace
