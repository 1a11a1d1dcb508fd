// The soak: the whole program, from its entry, fed random keys for as long as
// the key budget lasts, restarted each time the player quits. At every key,
// every poll and every frame the game's invariants are checked: fighters
// inside their columns, the cursor on the screen, the level, the lives, the
// combo states and the healths within their ranges. A broken invariant, an
// exception, a loop that stops taking keys, or a program that [ESC] cannot
// leave fails the test with the seed that repeats the run.
//
// GRONAK_SOAK_KEYS sets the number of keys (50000 by default) and
// GRONAK_SOAK_SEED the seed of the keys.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/frontend.h"
#include "console/keymap.h"
#include "console/pacing.h"
#include "fight/personnage.h"
#include "fight/tuning.h"
#include "shell/shell.h"

namespace {

using console::Display;
using console::Duration;
using console::Key;
namespace kc = console::keycode;

constexpr std::uint64_t default_seed = 20030521;
constexpr long long default_keys = 50000;

// Hang bounds: no wait of the game sees this many frames, polls or pauses
// between two keys, nor this much virtual time.
constexpr long long max_steps_between_keys = 200'000;
constexpr Duration max_virtual_time_between_keys = std::chrono::hours(1);
// Keys allowed, once the budget is spent, to leave the program with [ESC]
// (and [EXE] at the end-of-bout prompt, which takes nothing else).
constexpr int max_wind_down_keys = 200;
// Wall-clock seconds without any call into the front end before the
// watchdog gives up on the run.
constexpr int watchdog_seconds = 60;

long long env_number(const char* name, long long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long long n = std::strtoll(v, &end, 0);
  return (end && *end == '\0' && n > 0) ? n : fallback;
}

// ---------------------------------------------------------------------------
// What the player is looking at, told from the screen's rows.

enum class Scene {
  Intro, Menu, LevelScreen, Bout, Prompt, Result, HelpMenu, HelpPage, Panic,
  CreditsEnd, ExitScreen, Other, count
};
constexpr std::array<const char*, static_cast<int>(Scene::count)> scene_names = {
    "intro", "main menu", "level screen", "bout", "[EXE] prompt", "end of bout",
    "help menu", "help page", "panic screen", "credits' last screen", "exit screen",
    "other (credits)"};

const char* ground = "ZZZZZZZZZZZZZZZZZZZZZ";
const char* banner = "////// GRONAK ///////";
const std::string results[] = {"       GAGNE !       ", "       PERDU !       ",
                               "     GAME OVER       ", "UN NOUVEAU CHAMPION !"};

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

Scene scene_of(const Display& d) {
  if (d.showing_bitmap) return Scene::Intro;
  const auto row = [&](int y) { return d.text.row(y); };
  if (row(7) == ground)
    return row(5) == " Appuyez sur [EXE] ! " ? Scene::Prompt : Scene::Bout;
  if (row(1) == banner) {
    if (row(2) == "******* v1.0 ********" && row(7) == "*********************") return Scene::Menu;
    if (row(2) == "******* Aide ********") return Scene::HelpMenu;
    return Scene::HelpPage;
  }
  if (starts_with(row(1), "      Level : ")) return Scene::LevelScreen;
  for (const std::string& r : results)
    if (row(1) == r) return Scene::Result;
  if (starts_with(row(1), "256\xC0" "98")) return Scene::Panic;
  if (row(2) == "   GRONAK 1.00 est   ") return Scene::CreditsEnd;
  if (row(1) == " GRONAK version 1.00 " && row(3) == "     QEV studios     ") return Scene::ExitScreen;
  return Scene::Other;
}

// ---------------------------------------------------------------------------
// The key mix: per scene, weights over the game's keys and over arbitrary
// codes.

struct Choice {
  Key key;
  int weight;
};
constexpr Key k(int code) { return {code, false}; }
constexpr Key x(int code) { return {code, true}; }
constexpr Key arbitrary{-1, false};  // any code 0..255, plain or extended

constexpr Key esc = k(kc::esc), exe = k(kc::exe), ctrl = k(kc::ctrl), optn = k(kc::optn),
              f6 = k(kc::f6), vars = k(kc::vars), caret = k(kc::caret), up = x(kc::up),
              left = x(kc::left), right = x(kc::right), down = x(kc::down);

const std::vector<Choice> menu_mix = {{exe, 40}, {down, 22}, {up, 14}, {esc, 3}, {arbitrary, 21}};
const std::vector<Choice> help_menu_mix = {{exe, 30}, {down, 28}, {up, 14}, {esc, 18}, {arbitrary, 10}};
const std::vector<Choice> help_page_mix = {{down, 30}, {up, 25}, {esc, 25}, {exe, 8}, {arbitrary, 12}};
const std::vector<Choice> prompt_mix = {{exe, 55}, {esc, 5}, {ctrl, 5}, {right, 5}, {arbitrary, 30}};
// "Any key" waits: the level screen, the results, the panic screen, the
// credits' stops, the intro, the exit screen.
const std::vector<Choice> any_key_mix = {{exe, 10}, {esc, 10}, {ctrl, 5}, {optn, 5}, {vars, 5},
                                         {caret, 5}, {f6, 5}, {up, 5}, {down, 5}, {left, 5},
                                         {right, 5}, {arbitrary, 35}};
// A bout played at random, every key alike.
const std::vector<Choice> chaos_mix = {{ctrl, 8}, {optn, 8}, {vars, 8}, {caret, 8}, {left, 10},
                                       {right, 14}, {f6, 2}, {esc, 1}, {exe, 3}, {up, 2},
                                       {down, 2}, {arbitrary, 34}};
// A bout thrown: the player walks into reach and barely strikes.
const std::vector<Choice> weak_mix = {{right, 40}, {left, 10}, {ctrl, 3}, {optn, 3}, {f6, 2},
                                      {esc, 1}, {arbitrary, 41}};
// Noise in a well-played bout.
const std::vector<Choice> noise_mix = {{ctrl, 10}, {optn, 10}, {vars, 10}, {caret, 10},
                                       {left, 10}, {right, 10}, {f6, 8}, {esc, 4}, {arbitrary, 28}};

// A well-played bout's strikes, by combination state: the four combinations
// of the help pages.
struct Combo {
  int state;
  Key key;
};
const std::array<std::vector<Combo>, 4> combos = {{
    {{1, ctrl}, {2, ctrl}, {6, ctrl}},  // knock-out
    {{1, ctrl}, {2, optn}, {3, vars}},  // ejection
    {{1, ctrl}, {2, optn}, {3, caret}}, // air throw
    {{1, optn}, {11, optn}, {12, caret}},  // whirl
}};

enum class Style { Strong, Weak, Chaos };

// ---------------------------------------------------------------------------

struct Broken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Coverage {
  std::array<long long, static_cast<int>(Scene::count)> keys_in{};
  long long bouts_won = 0, bouts_lost = 0, game_overs = 0, champions = 0;
  long long player_specials = 0, opponent_specials = 0;
  int best_level = 0;
  long long runs = 0;
  std::array<long long, 22> won_at{}, lost_at{};
};

bool completed(int coup_spe) { return coup_spe == 4 || coup_spe == 7 || coup_spe == 10 || coup_spe == 13; }
bool valid_combo_state(int s) {
  for (int v : {1, 2, 3, 4, 6, 7, 10, 11, 12, 13})
    if (s == v) return true;
  return false;
}

// A front end that plays: it hands out random keys and idle gaps chosen by
// what the screen shows, and checks the game at every call.
class Player : public console::Frontend {
 public:
  Player(std::uint64_t seed, long long budget) : rng_(seed), seed_(seed), budget_(budget) {}

  std::atomic<long long> progress{0};
  Coverage cov;

  bool budget_spent() const { return keys_ >= budget_; }
  std::uint32_t next_game_seed() { return static_cast<std::uint32_t>(rng_()); }
  long long keys() const { return keys_; }
  long long steps() const { return steps_; }
  Duration virtual_time() const { return clock_; }

  // Where the run stands, for every failure message.
  std::string where() const {
    std::ostringstream o;
    o << "seed " << seed_ << " (GRONAK_SOAK_SEED=" << seed_ << "), after key " << keys_ << " of "
      << budget_ << ", run " << cov.runs + 1 << ", level " << fight::level << ", screen:\n"
      << console::display().text.dump() << "\nlast keys (oldest first):";
    for (const std::string& s : recent_) o << ' ' << s;
    return o.str();
  }

  void present(const Display& d) override {
    step();
    check(d);
    observe();
  }

  bool key_waiting() override {
    step();
    clock_ += std::chrono::duration_cast<Duration>(console::pacing::tick);  // a poll stands for a tick
    const Display& d = console::display();
    check(d);
    if (idle_ > 0) {
      --idle_;
      return false;
    }
    const Scene s = scene_of(d);
    const bool playing = s == Scene::Bout || s == Scene::Prompt;
    if (winding_down_) return playing;
    // Outside a bout a poll drains keys typed meanwhile: sometimes there are.
    if (!playing) return chance(30);
    idle_ = gap_for_bout();
    if (idle_ > 0) {
      --idle_;
      return false;
    }
    return true;
  }

  Key read_key() override {
    step();
    const Display& d = console::display();
    check(d);
    idle_ = 0;  // a blocking read does not poll
    if (budget_spent()) winding_down_ = true;
    const Scene s = scene_of(d);
    Key key = winding_down_ ? wind_down_key(s) : key_for(s);
    if (key.code == arbitrary.code) key = {static_cast<int>(rng_() % 256), chance(50)};
    ++keys_;
    ++cov.keys_in[static_cast<int>(s)];
    steps_since_key_ = 0;
    time_at_key_ = clock_;
    remember(key, s);
    return key;
  }

  void sleep(Duration d) override {
    step();
    clock_ += d;
  }
  Duration now() override { return clock_; }
  std::int64_t calendar_seconds() override {
    return 1'040'000'000 + std::chrono::duration_cast<std::chrono::seconds>(clock_).count();
  }

  void program_ended() {
    ++cov.runs;
    winding_down_ = false;
    wind_down_keys_ = 0;
  }
  bool wound_down() const { return budget_spent(); }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw Broken(what + "\n" + where()); }

  void step() {
    ++steps_;
    ++steps_since_key_;
    progress.fetch_add(1, std::memory_order_relaxed);
    if (steps_since_key_ > max_steps_between_keys)
      fail("the game has stopped taking keys (" + std::to_string(steps_since_key_) +
           " frames, polls and pauses since the last key)");
    if (clock_ - time_at_key_ > max_virtual_time_between_keys)
      fail("an hour of game time has passed without a key read");
  }

  void check(const Display& d) const {
    const fight::personnage& p = fight::mon_perso;
    const fight::personnage& e = fight::ennemi;
    const auto n = [](long long v) { return std::to_string(v); };
    if (p.posx < 1 || p.posx > 18) fail("the player's column is " + n(p.posx) + ", outside 1..18");
    if (p.posx >= e.posx)
      fail("the player (column " + n(p.posx) + ") is not left of the opponent (" + n(e.posx) + ")");
    if (e.posx < 4 || e.posx > 21) fail("the opponent's column is " + n(e.posx) + ", outside 4..21");
    const int cx = d.text.cursor_x(), cy = d.text.cursor_y();
    if (cx < 1 || cx > console::columns || cy < 1 || cy > console::rows)
      fail("the cursor is off the screen at (" + n(cx) + ", " + n(cy) + ")");
    if (fight::level < -1 || fight::level > 21) fail("level is " + n(fight::level));
    if (p.lives < 0 || p.lives > 3) fail("the player has " + n(p.lives) + " lives");
    if (!valid_combo_state(p.coup_spe)) fail("the player's combo state is " + n(p.coup_spe));
    if (!valid_combo_state(e.coup_spe)) fail("the opponent's combo state is " + n(e.coup_spe));
    if (p.health > 100) fail("the player's health is " + n(p.health));
    if (e.health > 100) fail("the opponent's health is " + n(e.health));
    if (d.showing_bitmap) return;
    const Scene s = scene_of(d);
    if (s == Scene::Menu && (fight::level < 0 || fight::level > 20))
      fail("the main menu is shown with level " + n(fight::level));
    if ((s == Scene::Bout || s == Scene::Prompt) && p.lives < 1)
      fail("a bout is shown with " + n(p.lives) + " lives");
  }

  // Game events, seen as changes of the globals between two frames.
  void observe() {
    const int level = fight::level, lives = fight::mon_perso.lives;
    if (level == last_level_ + 1 && last_level_ >= 1) {
      ++cov.bouts_won;
      ++cov.won_at[static_cast<std::size_t>(last_level_)];
    }
    if (lives == last_lives_ - 1 && level >= 1 && level <= 20) {
      ++cov.bouts_lost;
      ++cov.lost_at[static_cast<std::size_t>(level)];
    }
    if (level == -1 && last_level_ != -1) ++cov.game_overs;
    if (level == 21 && last_level_ != 21) ++cov.champions;
    if (level > cov.best_level && level <= 20) cov.best_level = level;
    const bool ps = completed(fight::mon_perso.coup_spe), es = completed(fight::ennemi.coup_spe);
    if (ps && !player_special_) ++cov.player_specials;
    if (es && !opponent_special_) ++cov.opponent_specials;
    player_special_ = ps;
    opponent_special_ = es;
    last_level_ = level;
    last_lives_ = lives;
  }

  bool chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }
  int between(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<unsigned>(hi - lo + 1)); }

  Key pick(const std::vector<Choice>& mix) {
    int total = 0;
    for (const Choice& c : mix) total += c.weight;
    int r = static_cast<int>(rng_() % static_cast<unsigned>(total));
    for (const Choice& c : mix) {
      if (r < c.weight) return c.key;
      r -= c.weight;
    }
    return mix.back().key;
  }

  // The next bout's style, chosen on its level screen. A game started
  // "ambitious" is played well throughout, so that long runs reach the
  // champion screen; others mix good, thrown and random bouts.
  void choose_style() {
    if (fight::level <= 1 && fight::mon_perso.lives == 3 && fight::mon_perso.health == 100)
      ambitious_ = chance(40);
    if (ambitious_) {
      style_ = chance(95) ? Style::Strong : Style::Chaos;
      return;
    }
    const int r = between(1, 100);
    style_ = r <= 45 ? Style::Strong : r <= 80 ? Style::Weak : Style::Chaos;
    combo_ = between(0, 3);
  }

  int gap_for_bout() {
    switch (style_) {
      case Style::Strong:
        // A strike pose resolves on the next tick: let it.
        if (fight::mon_perso.position != fight::debout) return between(1, 2);
        return chance(10) ? between(1, 4) : 0;
      case Style::Weak:
        return chance(70) ? between(5, 120) : 0;
      case Style::Chaos:
        return chance(50) ? between(1, 300) : 0;
    }
    return 0;
  }

  Key strong_key() {
    const fight::personnage& p = fight::mon_perso;
    const fight::personnage& e = fight::ennemi;
    const int noise = ambitious_ ? 3 : 12;
    if (chance(noise)) {
      const Key n = pick(noise_mix);
      // An ambitious game is not dropped or frozen on a whim.
      if (!ambitious_ || (n.code != kc::esc && n.code != kc::f6) || n.extended) return n;
    }
    if (e.posx - p.posx > 2) return right;
    if (p.coup_spe == 1) combo_ = between(0, 3);
    for (const Combo& c : combos[static_cast<std::size_t>(combo_)])
      if (c.state == p.coup_spe) return c.key;
    return combos[static_cast<std::size_t>(combo_)].front().key;
  }

  Key key_for(Scene s) {
    switch (s) {
      case Scene::Menu: return pick(menu_mix);
      case Scene::HelpMenu: return pick(help_menu_mix);
      case Scene::HelpPage: return pick(help_page_mix);
      case Scene::Prompt: return pick(prompt_mix);
      case Scene::LevelScreen: choose_style(); return pick(any_key_mix);
      case Scene::Bout:
        switch (style_) {
          case Style::Strong: return strong_key();
          case Style::Weak: return pick(weak_mix);
          case Style::Chaos: return pick(chaos_mix);
        }
        return pick(chaos_mix);
      default: return pick(any_key_mix);
    }
  }

  Key wind_down_key(Scene s) {
    if (++wind_down_keys_ > max_wind_down_keys)
      fail("[ESC] does not lead out of the program (" + std::to_string(max_wind_down_keys) +
           " keys after the budget)");
    return s == Scene::Prompt ? exe : esc;
  }

  void remember(const Key& key, Scene s) {
    std::string name = key.extended ? "ext" + std::to_string(key.code) : std::to_string(key.code);
    name += "@";
    name += scene_names[static_cast<int>(s)];
    recent_.push_back(name);
    if (recent_.size() > 40) recent_.pop_front();
  }

  std::mt19937_64 rng_;
  std::uint64_t seed_;
  long long budget_;
  long long keys_ = 0, steps_ = 0, steps_since_key_ = 0;
  Duration clock_{0}, time_at_key_{0};
  int idle_ = 0;
  bool winding_down_ = false;
  int wind_down_keys_ = 0;
  Style style_ = Style::Chaos;
  bool ambitious_ = false;
  int combo_ = 0;
  int last_level_ = 0, last_lives_ = 3;
  bool player_special_ = false, opponent_special_ = false;
  std::deque<std::string> recent_;
};

// Aborts the process with the seed when the game stops calling the front
// end at all: an endless loop inside the game would otherwise hang CI.
class Watchdog {
 public:
  Watchdog(const std::atomic<long long>& progress, std::string seed_note)
      : progress_(progress), note_(std::move(seed_note)), thread_([this] { run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(m_);
    long long last = progress_.load();
    int still = 0;
    while (!done_) {
      cv_.wait_for(lock, std::chrono::seconds(1));
      if (done_) return;
      const long long now = progress_.load();
      still = now == last ? still + 1 : 0;
      last = now;
      if (still >= watchdog_seconds) {
        std::fprintf(stderr, "soak: the game has not called its front end for %d s; %s\n",
                     watchdog_seconds, note_.c_str());
        std::abort();
      }
    }
  }
  const std::atomic<long long>& progress_;
  std::string note_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

TEST(SoakRandomKeys, TheGameHoldsItsInvariantsWhateverThePlayerTypes) {
  const auto seed = static_cast<std::uint64_t>(env_number("GRONAK_SOAK_SEED", default_seed));
  const long long budget = env_number("GRONAK_SOAK_KEYS", default_keys);
  std::cout << "soak: " << budget << " keys, seed " << seed << " (GRONAK_SOAK_SEED)\n";

  Player player(seed, budget);
  Watchdog watchdog(player.progress, "seed " + std::to_string(seed));
  const long long max_steps = budget * 1000 + 10'000'000;

  try {
    while (!player.wound_down()) {
      fight::restore_program_start();
      console::Settings settings;
      settings.speed_percent = 0;
      settings.seed = player.next_game_seed();
      console::install(player, settings);
      const long long keys_before = player.keys();
      shell::main();
      player.program_ended();
      ASSERT_GT(player.keys(), keys_before) << "the program ended without reading a key; "
                                            << player.where();
      ASSERT_LE(player.steps(), max_steps) << "the run took far more steps than its keys allow; "
                                           << player.where();
    }
  } catch (const Broken& b) {
    FAIL() << b.what();
  } catch (const std::exception& ex) {
    FAIL() << "the game threw: " << ex.what() << "\n" << player.where();
  }

  const Coverage& c = player.cov;
  std::ostringstream o;
  o << "soak: " << player.keys() << " keys, " << c.runs << " runs, " << player.steps()
    << " steps, " << std::chrono::duration_cast<std::chrono::minutes>(player.virtual_time()).count()
    << " min of game time\n"
    << "soak: bouts won " << c.bouts_won << ", lost " << c.bouts_lost << ", game overs "
    << c.game_overs << ", champions " << c.champions << ", best level " << c.best_level
    << ", special moves " << c.player_specials << " by the player, " << c.opponent_specials
    << " by the opponent\nsoak: won/lost by level:";
  for (int l = 1; l <= 20; ++l)
    o << ' ' << l << ':' << c.won_at[static_cast<std::size_t>(l)] << '/' << c.lost_at[static_cast<std::size_t>(l)];
  o << "\nsoak: keys by screen:";
  for (int i = 0; i < static_cast<int>(Scene::count); ++i)
    o << ' ' << scene_names[static_cast<std::size_t>(i)] << ' ' << c.keys_in[static_cast<std::size_t>(i)] << ';';
  std::cout << o.str() << std::endl;

  // A soak that never got there proves nothing about it: from the default
  // length on, the key mix must have reached every part of the game (all
  // but the champion screen, which this scripted player does not earn: from
  // level 17 on the opponent outhits it).
  if (budget < default_keys) return;
  const auto seen = [&](Scene s) { return c.keys_in[static_cast<std::size_t>(s)]; };
  EXPECT_GT(c.bouts_won, 0) << "no bout won";
  EXPECT_GT(c.bouts_lost, 0) << "no bout lost";
  EXPECT_GT(c.game_overs, 0) << "no game over";
  EXPECT_GT(c.player_specials, 0) << "no special move by the player";
  EXPECT_GT(c.opponent_specials, 0) << "no special move by the opponent";
  EXPECT_GT(seen(Scene::HelpPage), 0) << "no help page reached";
  EXPECT_GT(seen(Scene::CreditsEnd), 0) << "the credits never ran to their last screen";
  EXPECT_GT(seen(Scene::Panic), 0) << "the panic screen never showed";
  EXPECT_GT(seen(Scene::Result), 0) << "no end-of-bout screen";
  EXPECT_GT(c.runs, 1) << "the program was never quit and restarted";
}

}  // namespace
