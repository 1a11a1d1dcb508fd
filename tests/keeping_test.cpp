// The kept game is the game played, or a prefix of it: a write that is not
// taken stops the keeping and is told once, never leaving a gap; what is kept
// never grows past what the game takes back; one program keeps at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/headless/headless.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "shell/session.h"
#include "tests/support.h"

namespace {

using namespace testing_support;
namespace replay = console::replay;
using console::Command;
using console::Headless;
using console::MemoryStore;
using console::Refusal;
using shell::Session;

// Runs until the script runs out (the player walks away), then as the
// program ends.
void play_until_script_ends(Session& session, Headless& term) {
  term.polls_after_end_limit = 0;
  EXPECT_THROW(session.run(), console::ScriptEnded);
  session.finish();
}

// The key that ends the intro, Fight !, the level screen's key, and `ticks`
// ticks with no key.
Headless& into_a_bout(Headless& term, int ticks) { return term.key('x').exe().key('x').idle(ticks); }
Headless& some_strikes(Headless& term) {
  return term.key('o').idle(6).key('v').idle(6).key('c').idle(6).key('o').idle(6).key('u').idle(6);
}

long count(const std::vector<std::string>& notices, const std::string& text) {
  return std::count(notices.begin(), notices.end(), text);
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Refuses one line, the third, and takes the others: as a quota does when a
// long line does not fit and a shorter one after it does.
struct RefusesOneLine : MemoryStore {
  int lines = 0;
  bool keep_more(std::string_view l) override { return ++lines != 3 && MemoryStore::keep_more(l); }
  Refusal refusal() const override { return Refusal::no_room; }
  std::string error() const override { return "cannot write 'game.rec': No space left on device"; }
};

TEST(KeptGame, ALineRefusedStopsTheKeepingSoThatNoLaterLineLeavesAGap) {
  RefusesOneLine store;
  Headless term;
  some_strikes(into_a_bout(term, 6));
  Session session(term, session_options(&store));
  session.continue_from({});
  play_until_script_ends(session, term);
  ASSERT_TRUE(store.game);
  EXPECT_GT(store.lines, 2);
  EXPECT_LT(store.game->size(), session.text().size());
  EXPECT_TRUE(starts_with(session.text(), *store.game)) << *store.game;
  EXPECT_EQ(count(term.notices, "Partie non gardee : plus de place"), 1);
  EXPECT_EQ(session.errors(), (std::vector<std::string>{"cannot write 'game.rec': No space left on device"}));
}

// Where a --record file goes, in memory.
struct MemorySink : console::RecordSink {
  std::string text;
  bool append(std::string_view lines) override {
    text.append(lines);
    return true;
  }
  bool rewrite(std::string_view whole) override {
    text = whole;
    return true;
  }
};

// A game left at the menu, whose recording is a few dozen bytes short of the
// limit: keys typed at the menu (which ignores them) fill it.
std::string a_game_near_the_limit() {
  std::string text = "gronak-replay 1\nkey 120\nkey 28\nkey 13\nseed 11\nkey 1\n";
  while (text.size() + 8 <= replay::max_recording_bytes - 40) text += "key 120\n";
  return text;
}

TEST(KeptGame, AGameGrownPastTheLimitKeepsAndRecordsWhatTheGameTakesBack) {
  MemoryStore store;
  MemorySink record;
  Headless term;
  for (int i = 0; i < 20; ++i) term.key('x');
  Session::Options options = session_options(&store);
  options.record = &record;
  options.record_name = "out.rec";
  Session session(term, options);
  session.continue_from(parsed(a_game_near_the_limit()));
  play_until_script_ends(session, term);
  EXPECT_GT(session.text().size(), replay::max_recording_bytes);
  for (const std::string* kept : {&*store.game, &record.text}) {
    EXPECT_LE(kept->size(), replay::max_recording_bytes);
    EXPECT_GT(kept->size(), replay::max_recording_bytes - 16);
    EXPECT_TRUE(starts_with(session.text(), *kept));
  }
  EXPECT_EQ(count(term.notices, "Partie trop longue pour en garder plus"), 1);
  EXPECT_EQ(count(term.notices, "Partie trop longue pour en enregistrer plus"), 1);
  EXPECT_TRUE(session.recording_cut());
  EXPECT_EQ(session.errors(),
            (std::vector<std::string>{
                "game.rec: the game grew past 1 MiB, the limit of a recording; it is kept up to there",
                "out.rec: the game grew past 1 MiB, the limit of a recording; it is kept up to there"}));

  // And the kept game continues.
  Headless again;
  MemoryStore other;
  std::string error;
  const auto events = replay::parse(*store.game, "game.rec", error);
  ASSERT_TRUE(events) << error;
  Session continued(again, session_options(&other));
  continued.continue_from(*events, true);
  play_until_script_ends(continued, again);
  EXPECT_EQ(continued.warning(), "");
  EXPECT_EQ(console::display().text.row(3), "* \xdb Retour au jeu   X");
}

TEST(KeptGame, AnotherProgramKeepingTheGameIsToldAtOnceAndNothingOfItsGameIsTouched) {
  MemoryStore store;
  store.claimed_elsewhere = true;
  store.game = "gronak-replay 1\nkey 120\n";  // the other program's
  Headless term;
  into_a_bout(term, 4).command(Command::quick_save).key('o').idle(4).command(Command::quick_load);
  term.esc().esc().key('x');  // to the menu, Quitter, the exit screen's key
  Session session(term, session_options(&store));
  session.continue_from({});
  term.polls_after_end_limit = 0;
  EXPECT_EQ(session.run().kind, Session::Result::ended);
  EXPECT_EQ(store.game, "gronak-replay 1\nkey 120\n");
  ASSERT_GE(term.notices.size(), 3u);
  // The first thing said, before the intro's first picture.
  EXPECT_EQ(term.notices[0], "Un autre GRONAK garde la partie : non gardee");
  EXPECT_EQ(term.notices[1], "Sauvegarde faite, perdue en quittant");
  EXPECT_EQ(term.notices[2], "Sauvegarde reprise");
  EXPECT_EQ(session.errors(), (std::vector<std::string>{
                                  "game.rec: another GRONAK keeps the game meanwhile; this one kept nothing"}));
}

TEST(KeptGame, WhereNothingOutlivesTheProgramTheFirstBoutSaysSoOnce) {
  MemoryStore store;
  store.outlives_program = false;
  store.not_lasting_because = "no folder to keep the game in (neither XDG_STATE_HOME nor HOME is set)";
  Headless term;
  into_a_bout(term, 4).command(Command::quick_save).esc().exe().idle(4).command(Command::quick_load);
  Session session(term, session_options(&store));
  session.continue_from({});
  play_until_script_ends(session, term);
  EXPECT_EQ(term.notices, (std::vector<std::string>{"Rien ne sera garde en quittant",
                                                    "Sauvegarde faite, perdue en quittant", "Sauvegarde reprise"}));
  EXPECT_EQ(session.errors(), (std::vector<std::string>{store.not_lasting_because}));
}

TEST(KeptGame, EveryWriteNotTakenIsToldNotOnlyTheLast) {
  MemoryStore store;
  store.refuse_writes = Refusal::not_allowed;
  Headless term;
  into_a_bout(term, 4).command(Command::quick_save).key('o').idle(4).command(Command::quick_save);
  Session session(term, session_options(&store));
  session.continue_from({});
  play_until_script_ends(session, term);
  EXPECT_EQ(term.notices, (std::vector<std::string>{"Partie non gardee : pas la permission",
                                                    "Sauvegarde impossible : pas la permission",
                                                    "Sauvegarde impossible : pas la permission"}));
  EXPECT_EQ(session.errors(), (std::vector<std::string>{"cannot write 'game.rec'", "cannot write 'quicksave.rec'"}));
}

}  // namespace
