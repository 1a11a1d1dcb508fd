// The kept game's promises: cleared once a game is won, as once it is lost;
// a rewrite that fails leaves the game kept before whole, and no new file
// beside it; F3 from a level screen or an end-of-bout screen goes back into
// the bout before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless/headless.h"
#include "console/keymap.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
namespace replay = console::replay;
namespace key = console::keycode;
using console::Command;
using console::Headless;
using console::MemoryStore;
using replay::Event;
using shell::Session;

// ------------------------------------------------------------- a game won

// No player we could script wins twenty levels by skill: from level 17 on
// the opponent outhits any fixed strategy. But a recording holds the seeds
// the game took, and Esc, "Retour au jeu" and the level screen's key reseed
// the generator in the middle of a bout, nothing else reset. So a won game
// is a recording like any other: the game played in short stretches, each
// from a seed picked for a stretch in which the player strikes and is not
// struck.

// One stretch of a bout: the level screen's key, the seed, `ticks` ticks of
// the whirl (o o u) with steps right to come within reach, then Esc; or, if
// the bout ends first, its screens up to the next bout's seed. The keys and
// the seed it gave are its events.
class Stretch : public console::Input {
 public:
  struct NextBout {};  // the next bout asks for its seed

  Stretch(std::uint32_t seed, int ticks) : seed_(seed), ticks_(ticks) {}
  std::vector<Event> events;
  bool champion = false;  // the champion's screen was shown
  bool next_bout = false;

  bool key_waiting() override {
    polled_ = true;
    return true;
  }
  int read_raw() override {
    const bool in_bout = polled_;
    polled_ = false;
    if (fight::level == 21) champion = true;
    int code = key::exe;  // every screen that waits: [EXE]
    if (second_ >= 0) {
      code = second_;
      second_ = -1;
    } else if (in_bout && ticks_-- <= 0) {
      code = key::esc;
    } else if (in_bout && fight::ennemi.posx - fight::mon_perso.posx > 2) {
      code = 0;
      second_ = key::right;
    } else if (in_bout) {
      code = whirl[strikes_++ % 3];
    }
    events.push_back({Event::Key, static_cast<std::uint32_t>(code), 0});
    return code;
  }
  std::uint32_t seed() override {
    if (seeded_) {
      next_bout = true;
      throw NextBout{};
    }
    seeded_ = true;
    events.push_back({Event::Seed, seed_, 0});
    return seed_;
  }

 private:
  static constexpr int whirl[3] = {key::optn, key::optn, key::caret};
  std::uint32_t seed_;
  int ticks_;
  std::size_t strikes_ = 0;
  bool polled_ = false, seeded_ = false;
  int second_ = -1;
};

// Shows nothing and waits for nothing.
class Unseen : public console::Frontend {
 public:
  void present(const console::Display&) override {}
  console::Key read_key() override { return {}; }
  bool key_waiting() override { return false; }
  void sleep(console::Duration) override {}
  console::Duration now() override { return {}; }
  std::int64_t calendar_seconds() override { return 0; }
};

// Where a stretch starts: the match loop entered afresh, as "Retour au jeu"
// and each new bout enter it, with the fighters and the level as they stand.
struct Standing {
  fight::personnage me = fight::mon_perso, him = fight::ennemi;
  int level = fight::level;
  void restore() const {
    fight::restore_program_start();
    fight::mon_perso = me;
    fight::ennemi = him;
    fight::level = level;
  }
};

// A whole game won, from the intro to the menu after the champion's screen.
std::vector<Event> a_game_won() {
  std::vector<Event> game = {{Event::Key, 'x', 0}, {Event::Key, key::exe, 0}};  // the intro, Fight !
  fight::restore_program_start();
  Standing at;
  for (int stretches = 0; stretches < 10'000; ++stretches) {
    // The first seed of a stretch that strikes and takes nothing, or wins the
    // bout; failing that, the stretch that fares best.
    std::vector<Event> best;
    Standing after;
    double best_score = -1e18;
    bool by_esc = false, won = false;
    for (std::uint32_t n = 1; n <= 400 && best_score < 1e9; ++n) {
      for (int ticks = 1; ticks <= 3; ++ticks) {
        at.restore();
        Unseen screen;
        // Consecutive seeds start the generator too much alike.
        Stretch stretch(n * 2654435761u, ticks);
        console::Settings pacing_off;
        pacing_off.speed_percent = 0;
        console::install(screen, pacing_off, &stretch);
        const int level = std::max(fight::level, 1), lives = fight::mon_perso.lives;
        const int me = fight::mon_perso.health, him = fight::ennemi.health;
        bool game_over = false;
        try {
          fight::fight();
          game_over = fight::level == 0;
        } catch (const Stretch::NextBout&) {
          stretch.events.pop_back();  // the level screen's key, read again by the next stretch
        }
        if (game_over && !stretch.champion) continue;
        const int dealt = him - fight::ennemi.health, taken = me - fight::mon_perso.health;
        double score = 10.0 * dealt - 30.0 * taken + ticks;
        if (fight::mon_perso.lives < lives) score = -1e9;
        const bool good = fight::level > level || stretch.champion ||
                          (taken == 0 && (dealt > 0 || at.him.posx - at.me.posx > 2)) ||
                          (level <= 12 && dealt > 3 * taken);
        if (good && score > -1e9) score = 1e9;
        if (score <= best_score) continue;
        best_score = score;
        best = stretch.events;
        after = Standing();
        won = stretch.champion;
        by_esc = !stretch.next_bout && !game_over;
        if (score >= 1e9) break;
      }
    }
    game.insert(game.end(), best.begin(), best.end());
    if (won) return game;
    if (by_esc) game.push_back({Event::Key, key::exe, 0});  // the menu's "Retour au jeu"
    at = after;
  }
  ADD_FAILURE() << "the game was never won";
  return {};
}

TEST(KeptGame, AGameWonLeavesNothingToContinue) {
  const std::vector<Event> won = a_game_won();
  ASSERT_FALSE(won.empty());
  // Its last three key presses: the last bout's prompt, its GAGNE ! screen,
  // the champion's screen. Kept just before them, and continued.
  const std::size_t keys = replay::key_starts(won).size();
  const std::vector<Event> before_the_end = replay::cut_at_key(won, keys - 3);
  MemoryStore store;
  store.game = replay::text_of(before_the_end);
  Headless term;
  term.keys({key::exe, 'x', 'x'});
  Session::Options o;
  o.settings.speed_percent = 0;
  o.store = &store;
  Session session(term, o);
  session.continue_from(parsed(*store.game), true);
  term.polls_after_end_limit = 0;
  EXPECT_THROW(session.run(), console::ScriptEnded);  // the menu waits for a key
  bool champion = false;
  for (const Headless::Frame& f : term.frames()) champion |= f.display.text.row(1) == "UN NOUVEAU CHAMPION !";
  EXPECT_TRUE(champion) << "the champion's screen never showed";
  EXPECT_EQ(console::display().text.row(3), "* \xdb Fight !         X");
  EXPECT_FALSE(store.game) << "a game won is kept";
}

// ------------------------------------------------------------- rewrites

// Makes a file immutable for the life of the object, where the machine lets
// it (root, on a file system that has the flag): nothing can be renamed over
// it then.
struct Immutable {
  fs::path path;
  bool made = false;
  explicit Immutable(fs::path p) : path(std::move(p)) { made = set(FS_IMMUTABLE_FL); }
  ~Immutable() {
    if (made) set(0);
  }
  bool set(int flag) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = (flags & ~FS_IMMUTABLE_FL) | flag;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }
};

const std::string kept_before = "gronak-replay 1\nkey 120\nkey 28\nkey 120\nseed 7\nidle 5\n";
// Longer than the file size limit below.
const std::string kept_after = "gronak-replay 1\nkey 120\nkey 28\nkey 120\nseed 7\nidle 5\nkey 111\nidle 9\n";

// The kept game is rewritten whole after a rewind or a load, the --record
// file after a cut: as a new file renamed over the old. Where the new file
// cannot be written whole (a full disk), the old one stays as it was, the
// part-written one goes, and the error is told.
TEST(KeptGame, ARewriteOntoAFullDiskLeavesTheOldFileWholeAndNoNewOne) {
  const fs::path dir = scratch_dir();
  console::FileStore store(dir.string());
  store.keep("gronak-replay 1\nkey 120\n");
  store.keep_more("key 28\nkey 120\nseed 7\nidle 5\n");
  {
    FileSizeLimit limit(60);
    store.keep(kept_after);
  }
  EXPECT_EQ(slurp(dir / "game.rec"), kept_before);
  EXPECT_FALSE(fs::exists(dir / "game.rec.new"));
  EXPECT_EQ(store.error(), "cannot write '" + (dir / "game.rec").string() + "': File too large");

  std::string error;
  auto record = console::LineFile::create((dir / "out.rec").string(), false, kept_before, error);
  ASSERT_TRUE(record) << error;
  {
    FileSizeLimit limit(60);
    record->rewrite(kept_after);
  }
  EXPECT_EQ(slurp(dir / "out.rec"), kept_before);
  EXPECT_FALSE(fs::exists(dir / "out.rec.new"));
  EXPECT_EQ(record->error(), "cannot record to '" + (dir / "out.rec").string() + "': File too large");
}

// The same where the rename is what fails.
TEST(KeptGame, ARewriteWhoseRenameFailsLeavesTheOldFileAndNoNewOne) {
  const fs::path dir = scratch_dir();
  console::FileStore store(dir.string());
  store.keep(kept_before);
  std::string error;
  auto record = console::LineFile::create((dir / "out.rec").string(), false, kept_before, error);
  ASSERT_TRUE(record) << error;
  {
    Immutable game(dir / "game.rec"), out(dir / "out.rec");
    if (!game.made || !out.made) GTEST_SKIP() << "no file can be made immutable here (root, ext4 or the like)";
    store.keep(kept_after);
    record->rewrite(kept_after);
  }
  EXPECT_EQ(slurp(dir / "game.rec"), kept_before);
  EXPECT_FALSE(fs::exists(dir / "game.rec.new"));
  EXPECT_EQ(store.error(), "cannot write '" + (dir / "game.rec").string() + "': Operation not permitted");
  EXPECT_EQ(slurp(dir / "out.rec"), kept_before);
  EXPECT_FALSE(fs::exists(dir / "out.rec.new"));
  EXPECT_EQ(record->error(), "cannot record to '" + (dir / "out.rec").string() + "': Operation not permitted");
}

// ------------------------------------------------- F3 between two bouts

// won_bout.rec ends on the level 2 screen, after the bout won and its two
// screens. Each F3 goes back one screen, the third into the bout, just
// before the punch that won it.
TEST(KeptGame, F3FromALevelScreenGoesBackThroughTheEndOfTheBoutIntoIt) {
  MemoryStore store;
  Headless term;
  term.command(Command::rewind).command(Command::rewind).command(Command::rewind);
  Session::Options o;
  o.settings.speed_percent = 0;
  o.store = &store;
  Session session(term, o);
  session.continue_from(committed("won_bout.rec"));
  term.polls_after_end_limit = 0;
  EXPECT_THROW(session.run(), console::ScriptEnded);
  // The screens the player was shown, one at each F3, and the bout at the end.
  std::vector<std::vector<std::string>> shown;
  for (const Headless::Frame& f : term.frames())
    if (f.kind == Headless::Frame::KeyWait) shown.push_back(rows_of(f.display));
  const std::string blank(21, ' ');
  const std::vector<std::vector<std::string>> expected = {
      {"      Level : 2      ", blank, blank, "      Vies : 3       ", blank, blank, blank, blank},
      {"       GAGNE !       ", blank, blank, "Ben dis donc,        ", "j'vois meme plus les ", "morceaux !           ",
       blank, blank},
      {"***** Level 1 *****  ", " 77  <<Health>>  0   ", blank, blank, " Appuyez sur [EXE] ! ", blank,
       "ZZZZZZZZZZZZZZZZZZZZZ", blank},
  };
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown, expected);
  // The bout, back before its last punch: the opponent at 1.
  EXPECT_EQ(fight::level, 1);
  EXPECT_EQ(fight::ennemi.health, 1);
  EXPECT_EQ(rows_of(console::display()),
            (std::vector<std::string>{"***** Level 1 *****  ", " 77  <<Health>>  1   ", blank, "                 O_0 ",
                                      "                 ) [ ", "                 M M ", "ZZZZZZZZZZZZZZZZZZZZZ", blank}));
  // What is kept is the game up to there: the recording without its last
  // punch and the two keys after it.
  ASSERT_TRUE(store.game);
  EXPECT_EQ(*store.game + "key 58\nidle 1\nkey 28\nkey 28\n", replay::text_of(committed("won_bout.rec")));
}

}  // namespace
