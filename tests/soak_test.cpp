// The soak: the whole program, from its entry, fed random keys for as long as
// the key budget lasts, restarted each time the player quits. At every key,
// every poll and every frame the game's invariants are checked: fighters
// inside their columns, the cursor on the screen, the level, the lives, the
// combo states and the healths within their ranges. A broken invariant, an
// exception, a loop that stops taking keys, or a program that [ESC] cannot
// leave fails the test with the seed that repeats the run.
//
// A second soak types random bytes at the real binary in a pseudo-terminal,
// resizing it now and then, and checks that every run ends by itself with
// the terminal given back as it was.
//
// GRONAK_SOAK_KEYS sets the number of keys (50000 by default; the terminal
// soak types a tenth of it) and GRONAK_SOAK_SEED the seed of the keys.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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

// ---------------------------------------------------------------------------
// The real binary in a pseudo-terminal.

// What a player's fingers can send: the game's keys as a terminal sends
// them, and anything else. Left out: the bytes that the terminal's line
// discipline turns into signals or flow control (^C, ^Z, ^\\, ^S, ^Q), which
// stop or kill any program alike.
const std::vector<std::string> typed_keys = {
    "c", "o", "v", "u", "^", "p", "\r", "\n", "\x1bOA",
    "\x1bOB", "\x1bOC", "\x1bOD", "\x1b[17~", "\xc3\xa9", "\xe2\x82\xac",
    "\xff", " ", "\t", "\x7f", "\x08"};
// [ESC], and sequences that the front end reads as [ESC] and more keys (the
// arrows' ESC [ form among them): rarer, or every run would end at once in
// the menu.
const std::vector<std::string> escapes = {"\x1b", "\x1b[", "\x1bO", "\x1b[1;5C", "\x1b[200~",
                                          "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"};
bool signal_byte(int b) { return b == 0x03 || b == 0x1a || b == 0x1c || b == 0x11 || b == 0x13; }

struct Spawned {
  pid_t pid = -1;
  int master = -1;
  // Kept open on our side too, so that the game's last bytes stay readable
  // after it exits (a pty whose slave is closed may drop them).
  int slave = -1;
  termios before{};
};

Spawned spawn_game(std::uint32_t game_seed) {
  Spawned g;
  winsize ws{};
  ws.ws_row = 24;
  ws.ws_col = 80;
  if (openpty(&g.master, &g.slave, nullptr, nullptr, &ws) != 0) return g;
  const int slave = g.slave;
  tcgetattr(slave, &g.before);
  // Everything the child needs is made before fork: after it, only exec.
  const std::string seed = std::to_string(game_seed);
  const char* argv[] = {GRONAK_BINARY, "--speed", "0", "--seed", seed.c_str(), nullptr};
  std::vector<std::string> env_text = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  if (const char* asan = std::getenv("ASAN_OPTIONS")) env_text.push_back(std::string("ASAN_OPTIONS=") + asan);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  g.pid = fork();
  if (g.pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    close(g.master);
    execve(argv[0], const_cast<char* const*>(argv), envp.data());
    _exit(127);
  }
  return g;
}

// Reads what the game writes for up to `ms`; keeps the last bytes.
bool drain(int master, std::string& tail, int ms) {
  pollfd p{master, POLLIN, 0};
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0) return true;
    char buf[8192];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;  // the game has closed its side
    tail.append(buf, static_cast<std::size_t>(n));
    if (tail.size() > 65536) tail.erase(0, tail.size() - 32768);
  }
}

bool exited(pid_t pid, int& status) { return waitpid(pid, &status, WNOHANG) == pid; }

TEST(SoakTerminal, RandomTypingAlwaysEndsWithTheTerminalGivenBack) {
  const auto seed = static_cast<std::uint64_t>(env_number("GRONAK_SOAK_SEED", default_seed));
  const long long budget = env_number("GRONAK_SOAK_KEYS", default_keys) / 10;
  std::mt19937_64 rng(seed);
  signal(SIGPIPE, SIG_IGN);
  long long typed = 0, runs = 0, resizes = 0;
  while (typed < budget) {
    const auto game_seed = static_cast<std::uint32_t>(rng());
    Spawned g = spawn_game(game_seed);
    ASSERT_GT(g.pid, 0) << "cannot start the game in a pseudo-terminal";
    ++runs;
    const std::string where = "seed " + std::to_string(seed) + " (GRONAK_SOAK_SEED), run " +
                              std::to_string(runs) + ", game --seed " + std::to_string(game_seed);
    std::string tail;
    int status = 0;
    bool done = false;
    // Keys typed before the game has the terminal would be lost or, worse,
    // read by nobody: wait for its screen.
    for (int i = 0; i < 100 && tail.find("\x1b[?1049h") == std::string::npos; ++i) drain(g.master, tail, 20);
    // A run: random keys until the game quits by itself or 3000 keys.
    for (int i = 0; i < 3000 && typed < budget && !done; ++i, ++typed) {
      std::string key;
      const int r = static_cast<int>(rng() % 100);
      if (r < 70) {
        key = typed_keys[rng() % typed_keys.size()];
      } else if (r < 98) {
        int b = static_cast<int>(rng() % 256);
        while (signal_byte(b)) b = static_cast<int>(rng() % 256);
        key = std::string(1, static_cast<char>(b));
      } else if (r < 99) {
        key = escapes[rng() % escapes.size()];
      } else {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(4 + rng() % 50);
        ws.ws_col = static_cast<unsigned short>(10 + rng() % 120);
        ioctl(g.master, TIOCSWINSZ, &ws);
        ++resizes;
      }
      if (!key.empty() && write(g.master, key.data(), key.size()) < 0) break;
      // An escape needs the pause to be read as [ESC] rather than a sequence.
      const int pause = key.size() < 3 && !key.empty() && key[0] == '\x1b' ? 60 : static_cast<int>(rng() % 3);
      done = !drain(g.master, tail, pause) || exited(g.pid, status);
    }
    // Then out: [ESC] leaves a bout, the menu and the exit screen; [EXE] gets
    // past the end-of-bout prompt, which takes nothing else.
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    ioctl(g.master, TIOCSWINSZ, &ws);
    for (int i = 0; i < 80 && !done; ++i) {
      const char* out = i % 4 == 3 ? "\r" : "\x1b";
      if (write(g.master, out, 1) < 0) break;
      drain(g.master, tail, 80);
      done = exited(g.pid, status);
    }
    if (!done) {
      for (int i = 0; i < 50 && !done; ++i) {
        drain(g.master, tail, 100);
        done = exited(g.pid, status);
      }
    }
    if (!done) {
      kill(g.pid, SIGKILL);
      waitpid(g.pid, &status, 0);
      close(g.master);
      close(g.slave);
      FAIL() << "the game did not leave after 80 presses of [ESC] and [EXE]; " << where
             << "\nlast bytes written: " << testing::PrintToString(tail.substr(tail.size() > 300 ? tail.size() - 300 : 0));
    }
    drain(g.master, tail, 50);
    termios after{};
    const bool read_modes = tcgetattr(g.slave, &after) == 0;
    close(g.master);
    close(g.slave);
    ASSERT_TRUE(WIFEXITED(status)) << "the game was killed by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "; " << where;
    ASSERT_EQ(WEXITSTATUS(status), 0) << where;
    if (read_modes) {
      EXPECT_EQ(after.c_lflag, g.before.c_lflag) << "local modes not restored; " << where;
      EXPECT_EQ(after.c_iflag, g.before.c_iflag) << "input modes not restored; " << where;
      EXPECT_EQ(after.c_oflag, g.before.c_oflag) << "output modes not restored; " << where;
    }
    const auto last = [&](const char* s) { const auto at = tail.rfind(s); return at == std::string::npos ? -1LL : static_cast<long long>(at); };
    EXPECT_GT(last("\x1b[?1049l"), last("\x1b[?1049h")) << "the game's screen was not left; " << where;
    EXPECT_GT(last("\x1b[?25h"), last("\x1b[?25l")) << "the cursor was left hidden; " << where;
    if (::testing::Test::HasFailure()) return;
  }
  std::cout << "soak: typed " << typed << " keys at the terminal over " << runs << " runs, "
            << resizes << " resizes\n";
}

}  // namespace
