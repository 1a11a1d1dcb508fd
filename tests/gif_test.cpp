// Animated GIFs of a game, read back with giflib: at every moment the GIF
// shows what a playback at 1x shows, and lasts as long; it ends on the last
// screen; a cut starts and ends on the screens of its keys; F9 and Save GIF
// leave the game, or the playback, exactly where it was.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/pictures/gif.h"
#include "console/pictures/gif_file.h"
#include "console/headless/headless.h"
#include "console/keymap.h"
#include "console/lcd_image.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "fight/tuning.h"
#include "shell/pictures.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "shell/trace.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
namespace replay = console::replay;
using namespace std::chrono_literals;
using console::Command;
using console::Duration;
using console::Headless;
using console::LcdImage;
using console::gif::Rect;
using replay::Event;
using shell::Session;
using testing_support::parsed;
using testing_support::scratch_dir;
using testing_support::slurp;

// A playback's hold on a screen where the player stopped for a key, at 1x.
constexpr Duration key_beat = 300ms;

std::vector<Event> committed(const std::string& name) {
  return parsed(slurp(fs::path(GRONAK_SOURCE_DIR) / "tests/replays" / name));
}

// Every other row of a picture, for a message.
std::string shown(const LcdImage& image) {
  std::string out;
  for (int y = 0; y < console::lcd_height; y += 2) {
    for (int x = 0; x < console::lcd_width; ++x) out += image.dark(x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

// ---------------------------------------------------------------- reading

// A GIF as giflib reads it: its screen, colours, whether it loops, and each
// frame with the whole LCD once it is drawn (each LCD pixel must be a whole
// square of the GIF's).
struct Gif {
  int width = 0, height = 0;
  std::vector<std::uint32_t> palette;
  bool loops = false;
  struct Frame {
    Rect area;  // in LCD pixels
    int delay = 0;
    int disposal = 0;
    LcdImage picture;
  };
  std::vector<Frame> frames;
  int scale() const { return width / console::lcd_width; }
  Duration length() const {
    Duration all{0};
    for (const Frame& f : frames) all += f.delay * console::gif::hundredth;
    return all;
  }
  // When each frame comes on.
  std::vector<Duration> starts() const {
    std::vector<Duration> out;
    Duration at{0};
    for (const Frame& f : frames) {
      out.push_back(at);
      at += f.delay * console::gif::hundredth;
    }
    return out;
  }
};

bool is_netscape_loop(const ExtensionBlock& e) {
  return e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 && std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0;
}

Gif read_gif(const fs::path& path) {
  Gif gif;
  int error = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &error);
  if (!file) {
    ADD_FAILURE() << path << ": " << GifErrorString(error);
    return gif;
  }
  if (DGifSlurp(file) != GIF_OK) {
    ADD_FAILURE() << path << ": " << GifErrorString(file->Error);
    DGifCloseFile(file, nullptr);
    return gif;
  }
  gif.width = file->SWidth;
  gif.height = file->SHeight;
  if (file->SColorMap)
    for (int i = 0; i < file->SColorMap->ColorCount; ++i) {
      const GifColorType& c = file->SColorMap->Colors[i];
      gif.palette.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
    }
  for (int i = 0; i < file->ExtensionBlockCount; ++i) gif.loops |= is_netscape_loop(file->ExtensionBlocks[i]);
  const int s = gif.scale();
  std::vector<GifByteType> canvas(static_cast<std::size_t>(gif.width) * gif.height, 0);
  for (int i = 0; i < file->ImageCount; ++i) {
    const SavedImage& image = file->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) gif.loops |= is_netscape_loop(image.ExtensionBlocks[e]);
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(file, i, &control);
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x)
        canvas[static_cast<std::size_t>(d.Top + y) * gif.width + d.Left + x] = image.RasterBits[y * d.Width + x];
    Gif::Frame frame;
    EXPECT_TRUE(d.Left % s == 0 && d.Top % s == 0 && d.Width % s == 0 && d.Height % s == 0) << "frame " << i;
    frame.area = {d.Left / s, d.Top / s, d.Width / s, d.Height / s};
    frame.delay = control.DelayTime;
    frame.disposal = control.DisposalMode;
    for (int y = 0; y < gif.height; ++y)
      for (int x = 0; x < gif.width; ++x) {
        const GifByteType at = canvas[static_cast<std::size_t>(y) * gif.width + x];
        const GifByteType corner = canvas[static_cast<std::size_t>(y / s * s) * gif.width + x / s * s];
        if (at != corner) {
          ADD_FAILURE() << "frame " << i << ": LCD pixel " << x / s << "," << y / s << " is no whole square";
          y = gif.height;
          break;
        }
        if (x % s == 0 && y % s == 0) frame.picture.pixels[(y / s) * console::lcd_width + x / s] = at;
      }
    gif.frames.push_back(frame);
  }
  DGifCloseFile(file, nullptr);
  return gif;
}

// ---------------------------------------------------------------- making

// Writes the GIF of a clip of `events` as --gif and F9 do, into `dir`.
Gif gif_of(const std::vector<Event>& events, const shell::gif::Clip& clip, const fs::path& dir, int scale = 2) {
  console::film::Timeline timeline;
  EXPECT_EQ(shell::gif::time(events, key_beat, timeline).kind, replay::Outcome::Complete);
  const fs::path path = dir / "clip.gif";
  std::string error;
  auto file = console::gif::File::create(path, scale, true, error);
  EXPECT_TRUE(file) << error;
  if (!file) return {};
  EXPECT_TRUE(shell::gif::write(events, key_beat, shell::gif::span_of(clip, timeline), *file, error)) << error;
  return read_gif(path);
}

// What a player watching a playback at 1x sees: the session's own playback
// (as in the terminal and the window) on the headless front end, whose clock
// is virtual. Every picture shown for some time, when it came on, and the
// playback's whole length; the last is the screen it ends on.
struct Watched {
  struct Seen {
    LcdImage picture;
    Duration on;
  };
  std::vector<Seen> seen;
  Duration length{0};
  // The picture on screen at `t`.
  const LcdImage& at(Duration t) const {
    std::size_t i = 0;
    while (i + 1 < seen.size() && seen[i + 1].on <= t) ++i;
    return seen[i].picture;
  }
};

Watched watched(const std::vector<Event>& events) {
  Headless term;
  console::MemoryStore none;
  Session::Options options;
  options.store = &none;
  options.key_beat = key_beat;
  Session session(term, options);
  session.watch(events);
  // Its end waits for a key the script has not, unless the program ends
  // there (the exit screen).
  try {
    session.run();
  } catch (const console::ScriptEnded&) {
  }
  Watched w;
  Duration at{0};
  const auto see = [&w](const LcdImage& picture, Duration on) {
    if (w.seen.empty() || !(w.seen.back().picture == picture)) w.seen.push_back({picture, on});
  };
  for (const Headless::Frame& f : term.frames()) {
    if (f.kind != Headless::Frame::Pause || f.length == Duration::zero()) continue;
    see(console::render_lcd(f.display), at);
    at += f.length;
  }
  see(console::render_lcd(term.shown()), at);
  w.length = term.virtual_time();
  EXPECT_EQ(w.length, at);
  return w;
}

// The GIF shows what the playback shows at every moment (but within half a
// hundredth of a change, where the rounding may fall either way), every
// picture shown for two hundredths or more among them, and lasts as long.
void expect_gif_follows(const Gif& gif, const Watched& w, const std::string& what) {
  ASSERT_FALSE(gif.frames.empty()) << what;
  const Duration half = console::gif::hundredth / 2;
  EXPECT_LE(std::chrono::abs(gif.length() - w.length), half) << what << ": the GIF lasts " << gif.length().count()
                                                << " us, the playback " << w.length.count();
  const std::vector<Duration> starts = gif.starts();
  const auto gif_at = [&](Duration t) -> const LcdImage& {
    std::size_t i = 0;
    while (i + 1 < starts.size() && starts[i + 1] <= t) ++i;
    return gif.frames[i].picture;
  };
  for (std::size_t i = 0; i + 1 < w.seen.size(); ++i) {
    const Duration on = w.seen[i].on, off = w.seen[i + 1].on;
    if (off - on < console::gif::shortest) continue;
    for (Duration t : {on + half + 1us, (on + off) / 2, off - half - 1us})
      ASSERT_TRUE(gif_at(t) == w.seen[i].picture) << what << ": at " << t.count() << " us the playback shows\n"
                                                  << shown(w.seen[i].picture) << "and the GIF\n"
                                                  << shown(gif_at(t));
  }
  for (std::size_t i = 0; i < gif.frames.size(); ++i) {
    const Duration mid = starts[i] + gif.frames[i].delay * console::gif::hundredth / 2;
    ASSERT_TRUE(w.at(mid) == gif.frames[i].picture) << what << ": frame " << i << " is no picture of the playback";
  }
  EXPECT_TRUE(gif.frames.back().picture == w.seen.back().picture) << what << ": the GIF ends elsewhere";
}

// The screens on which the keys were read, numbered as the trace numbers
// them: a playback at speed 0, the trace's own way.
std::vector<LcdImage> key_screens(const std::vector<Event>& events) {
  Headless term;
  term.record_frames = false;
  replay::Player player(events);
  std::vector<LcdImage> out;
  player.on_key = [&out](long long, int, int) { out.push_back(console::render_lcd(console::display())); };
  fight::restore_program_start();
  console::Settings speed_0;
  speed_0.speed_percent = 0;
  console::install(term, speed_0, &player);
  try {
    shell::main();
  } catch (const replay::Finished&) {
  }
  static Headless parked;
  console::install(parked);
  return out;
}

// ------------------------------------------------------------------ tests

const char* const recordings[] = {"menus.rec", "panic.rec", "special_moves.rec", "won_bout.rec", "lost_game.rec"};

TEST(GifOfARecording, ShowsWhatThePlaybackAtOneXShowsAsLongAndEndsOnItsLastScreen) {
  const fs::path dir = scratch_dir();
  for (const char* name : recordings) {
    SCOPED_TRACE(name);
    const auto events = committed(name);
    const Gif gif = gif_of(events, {}, dir);
    expect_gif_follows(gif, watched(events), name);
    // The last screen is the one a headless playback ends on (--screenshot's).
    std::optional<LcdImage> last;
    std::ostringstream trace;
    fight::restore_program_start();
    replay::play_headless(events, shell::main, [&] {
      last = console::render_lcd(console::display());
      return std::string();
    }, trace);
    ASSERT_TRUE(last);
    EXPECT_TRUE(gif.frames.back().picture == *last);
  }
}

// What is wrong with `area` as the box around the pixels that differ between
// two pictures: one of them outside it, or an edge of it with none.
std::string box_fault(const LcdImage& before, const LcdImage& after, const Rect& area) {
  bool top = false, bottom = false, left = false, right = false;
  for (int y = 0; y < console::lcd_height; ++y)
    for (int x = 0; x < console::lcd_width; ++x) {
      if (before.dark(x, y) == after.dark(x, y)) continue;
      if (x < area.x || x >= area.x + area.width || y < area.y || y >= area.y + area.height)
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " changed outside the frame";
      top |= y == area.y;
      bottom |= y == area.y + area.height - 1;
      left |= x == area.x;
      right |= x == area.x + area.width - 1;
    }
  if (!(top && bottom && left && right)) return "an edge of the frame where nothing changed";
  return "";
}

TEST(GifOfARecording, TwoColoursOfTheWindowOnlyWhatChangedPlaysOnceAndScales) {
  const fs::path dir = scratch_dir();
  const auto events = committed("special_moves.rec");
  for (int scale : {1, 2, 5}) {
    SCOPED_TRACE(scale);
    const Gif gif = gif_of(events, {}, dir, scale);
    EXPECT_EQ(gif.width, 128 * scale);
    EXPECT_EQ(gif.height, 64 * scale);
    EXPECT_EQ(gif.palette, (std::vector<std::uint32_t>{console::lcd_light_rgb, console::lcd_dark_rgb}));
    EXPECT_FALSE(gif.loops) << "it plays once, its last picture held";
    ASSERT_GT(gif.frames.size(), 20u);
    EXPECT_EQ(gif.frames[0].area, (Rect{0, 0, 128, 64}));
    for (std::size_t i = 1; i < gif.frames.size(); ++i) {
      const Gif::Frame &before = gif.frames[i - 1], &f = gif.frames[i];
      EXPECT_EQ(f.disposal, DISPOSE_DO_NOT) << i;
      EXPECT_FALSE(f.picture == before.picture) << "frame " << i << " repeats the one before";
      // Its rectangle is exactly the box around what changed.
      EXPECT_EQ(box_fault(before.picture, f.picture, f.area), "") << "frame " << i;
      // All but the last, which stays once the GIF has played.
      if (i + 1 < gif.frames.size()) {
        EXPECT_GE(f.delay, 2) << "frame " << i << ": a browser would hold it for 10 hundredths";
      }
    }
  }
}

TEST(GifCut, StartsAndEndsOnTheScreensOfItsKeys) {
  const fs::path dir = scratch_dir();
  for (const char* name : {"menus.rec", "special_moves.rec"}) {
    SCOPED_TRACE(name);
    const auto events = committed(name);
    const std::vector<LcdImage> screens = key_screens(events);
    const long keys = static_cast<long>(screens.size());
    ASSERT_GT(keys, 20);
    const Gif whole = gif_of(events, {}, dir);
    struct Case {
      long from, to;
    } cases[] = {{1, 1}, {1, 3}, {2, 2}, {4, 5}, {5, 5}, {3, keys / 2}, {keys / 2, keys / 2 + 1},
                 {keys - 6, keys - 2}, {keys - 1, keys}, {keys, keys}, {1, keys}};
    for (const Case& c : cases) {
      SCOPED_TRACE("keys " + std::to_string(c.from) + " to " + std::to_string(c.to));
      shell::gif::Clip clip;
      clip.kind = shell::gif::Clip::keys;
      clip.from = c.from;
      clip.to = c.to;
      const Gif cut = gif_of(events, clip, dir);
      ASSERT_FALSE(cut.frames.empty());
      EXPECT_TRUE(cut.frames.front().picture == screens[c.from - 1]) << "starts on\n"
                                                                     << shown(cut.frames.front().picture) << "not\n"
                                                                     << shown(screens[c.from - 1]);
      EXPECT_TRUE(cut.frames.back().picture == screens[c.to - 1]) << "ends on\n"
                                                                  << shown(cut.frames.back().picture) << "not\n"
                                                                  << shown(screens[c.to - 1]);
      EXPECT_LE(cut.length(), whole.length());
    }
    // And each key alone, in the menus' recording: its screen, held as the
    // playback holds it.
    if (std::string(name) != "menus.rec") continue;
    for (long k = 1; k <= keys; ++k) {
      shell::gif::Clip clip;
      clip.kind = shell::gif::Clip::keys;
      clip.from = clip.to = k;
      const Gif alone = gif_of(events, clip, dir);
      ASSERT_FALSE(alone.frames.empty()) << "key " << k;
      EXPECT_TRUE(alone.frames.front().picture == screens[k - 1] && alone.frames.back().picture == screens[k - 1])
          << "key " << k;
    }
  }
}

TEST(GifFile, AFullDiskIsSaidAndLeavesNoPartialGif) {
  const fs::path dir = scratch_dir();
  const fs::path path = dir / "full.gif";
  std::string error;
  auto file = console::gif::File::create(path, 2, false, error);
  ASSERT_TRUE(file) << error;
  // The file size limit cuts a write short as a full disk does.
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_signal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto events = committed("lost_game.rec");
  const bool written = shell::gif::write(events, key_beat, {}, *file, error);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_signal);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "cannot write '" + path.string() + "': File too large");
  file.reset();
  EXPECT_FALSE(fs::exists(path)) << "a partial GIF is left";
}

TEST(GifFile, AnExistingFileIsKeptUnlessOverwrittenAndNumberedNamesSkipWhatIsThere) {
  const fs::path dir = scratch_dir();
  const fs::path path = dir / "there.gif";
  { std::ofstream(path) << "mine"; }
  std::string error;
  EXPECT_FALSE(console::gif::File::create(path, 2, false, error));
  EXPECT_EQ(error, "cannot write '" + path.string() + "': the file already exists (--force overwrites it)");
  EXPECT_EQ(slurp(path), "mine");
  EXPECT_TRUE(console::gif::File::create(path, 2, true, error));

  const fs::path before = fs::current_path();
  fs::current_path(dir);
  { std::ofstream("gronak-0001.gif") << "taken"; }
  fs::create_symlink("nowhere", "gronak-0002.gif");
  std::string name;
  auto numbered = console::gif::File::create_numbered(2, name, error);
  fs::current_path(before);
  ASSERT_TRUE(numbered) << error;
  EXPECT_EQ(name, "gronak-0003.gif");
}

// A writer that keeps the frames it is given.
struct Kept : console::gif::Writer {
  struct Frame {
    LcdImage image;
    Rect area;
    int delay;
  };
  std::vector<Frame> frames;
  bool finished = false;
  bool add(const console::gif::Frame& f) override {
    frames.push_back({f.image, f.area, f.delay});
    return true;
  }
  bool finish() override { return finished = true; }
  std::string error() const override { return {}; }
};

LcdImage dot(int x, int y) {
  LcdImage image;
  image.pixels[y * console::lcd_width + x] = 1;
  return image;
}

TEST(GifFrames, ShortAndRepeatedPicturesAndLongHoldsAsABrowserPlaysThem) {
  const LcdImage a = dot(0, 0), b = dot(5, 6), c = dot(100, 60), blank, corner = dot(127, 63);
  const Rect all{0, 0, 128, 64};
  // The boxes around the dots that change between two of them, worked out
  // by hand.
  const Rect ab{0, 0, 6, 7}, bc{5, 6, 96, 55}, ac{0, 0, 101, 61};
  struct Case {
    const char* what;
    std::vector<std::pair<LcdImage, Duration>> shown;  // pictures and when they came on
    Duration end;
    std::vector<std::pair<LcdImage, int>> frames;      // pictures and delays
    std::vector<Rect> areas;                           // what each frame stores
  } cases[] = {
      {"a picture again is no frame", {{a, 0ms}, {a, 30ms}, {b, 60ms}}, 100ms, {{a, 6}, {b, 4}}, {all, ab}},
      {"a flash too short to see goes, its time to the picture before",
       {{a, 0ms}, {b, 100ms}, {c, 115ms}, {a, 300ms}}, 400ms, {{a, 12}, {c, 18}, {a, 10}}, {all, ac, ac}},
      {"and the picture after it joins the one before when they are the same",
       {{a, 0ms}, {b, 100ms}, {a, 101ms}}, 400ms, {{a, 40}}, {all}},
      {"a picture on for two hundredths exactly stays",
       {{a, 0ms}, {b, 100ms}, {c, 120ms}, {a, 300ms}}, 400ms, {{a, 10}, {b, 2}, {c, 18}, {a, 10}}, {all, ab, bc, ac}},
      {"and one on for a microsecond less goes",
       {{a, 0ms}, {b, 100ms}, {c, 120ms - 1us}, {a, 300ms}}, 400ms, {{a, 12}, {c, 18}, {a, 10}}, {all, ac, ac}},
      {"the first and the last stay however short", {{a, 0ms}, {b, 4ms}, {c, 500ms}}, 500ms, {{a, 0}, {b, 50}, {c, 0}},
       {all, ab, bc}},
      {"rounding is carried over", {{a, 0ms}, {b, 25ms}, {c, 50ms}, {a, 75ms}}, 100ms, {{a, 3}, {b, 2}, {c, 3}, {a, 2}},
       {all, ab, bc, ac}},
      {"a change in the LCD's last pixel is that pixel alone", {{blank, 0ms}, {corner, 100ms}}, 200ms,
       {{blank, 10}, {corner, 10}}, {all, {127, 63, 1, 1}}},
      // Each frame that changes nothing stores one pixel of what is there.
      {"a hold longer than a frame can say goes on in frames that change nothing",
       {{a, 0ms}, {b, 1000ms}}, 1000ms + 700s, {{a, 100}, {b, 65535}, {b, 4465}}, {all, ab, {0, 0, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Kept kept;
    console::gif::Assembler frames(kept);
    for (const auto& [image, at] : c.shown) frames.show(image, at);
    EXPECT_TRUE(frames.end(c.end));
    ASSERT_EQ(kept.frames.size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_TRUE(kept.frames[i].image == c.frames[i].first) << "frame " << i;
      EXPECT_EQ(kept.frames[i].delay, c.frames[i].second) << "frame " << i;
      EXPECT_EQ(kept.frames[i].area, c.areas[i]) << "frame " << i;
    }
  }
}

// ------------------------------------------------------------ the session

// Where a session's GIFs go in these tests: kept in memory, frames and all.
struct KeptGifs : shell::gif::Out {
  KeptGifs() { key_beat = ::key_beat; }
  std::vector<std::unique_ptr<Kept>> made;
  struct Handle : console::gif::Writer {
    Kept& to;
    explicit Handle(Kept& k) : to(k) {}
    bool add(const console::gif::Frame& f) override { return to.add(f); }
    bool finish() override { return to.finish(); }
    std::string error() const override { return {}; }
  };
  std::unique_ptr<console::gif::Writer> open(std::string& name, std::string&) override {
    made.push_back(std::make_unique<Kept>());
    name = "gif-" + std::to_string(made.size());
    return std::make_unique<Handle>(*made.back());
  }
};

Duration length_of(const Kept& gif) {
  Duration all{0};
  for (const auto& f : gif.frames) all += f.delay * console::gif::hundredth;
  return all;
}

struct Point {
  std::vector<std::string> rows;
  std::string state;
  bool operator==(const Point&) const = default;
};
Point here() { return {testing_support::rows_of(console::display()), shell::trace_state()}; }

// A live game on `term` until its script runs out: where it stands, and its
// recording.
struct Played {
  Point at;
  std::string text;
};
Played play(Headless& term, console::MemoryStore& store, KeptGifs* gifs) {
  Session::Options options;
  options.settings.seed = 7;
  options.store = &store;
  options.gif = gifs;
  Session session(term, options);
  session.continue_from({});
  term.polls_after_end_limit = 0;
  EXPECT_THROW(session.run(), console::ScriptEnded);
  session.finish();
  return {here(), session.text()};
}

// Into a bout, strikes and steps, for more than 30 seconds at 1x.
Headless& a_long_bout(Headless& term) {
  term.key('x').exe().key('x');
  for (int i = 0; i < 15; ++i) term.idle(30).right().idle(20).key('o').idle(30).key('c').idle(20).left();
  return term.idle(10);
}

TEST(SessionGif, F9SavesTheLastThirtySecondsShiftF9TheGameSoFarAndTheGameGoesOnAsIfNothingHappened) {
  console::MemoryStore plain_store;
  Headless plain;
  a_long_bout(plain).key('o').idle(40);
  const Played without = play(plain, plain_store, nullptr);

  console::MemoryStore store;
  KeptGifs gifs;
  Headless term;
  a_long_bout(term).command(Command::gif_clip).command(Command::gif_game).key('o').idle(40);
  const Played with = play(term, store, &gifs);

  EXPECT_EQ(with.at, without.at);
  EXPECT_EQ(with.text, without.text) << "the recording holds the game alone";
  EXPECT_EQ(store.game, plain_store.game);
  EXPECT_EQ(term.notices, (std::vector<std::string>{"GIF enregistre : gif-1", "GIF enregistre : gif-2"}));
  ASSERT_EQ(gifs.made.size(), 2u);
  const Kept &clip = *gifs.made[0], &game = *gifs.made[1];
  EXPECT_TRUE(clip.finished && game.finished);
  // Both end on the screen the player saw when asking for them.
  const auto cut = replay::cut_at_key(parsed(with.text), replay::key_starts(parsed(with.text)).size() - 1);
  const Watched so_far = watched(cut);
  EXPECT_TRUE(clip.frames.back().image == so_far.seen.back().picture);
  EXPECT_TRUE(game.frames.back().image == so_far.seen.back().picture);
  ASSERT_GT(so_far.length, 40s);
  EXPECT_LE(std::chrono::abs(length_of(game) - so_far.length), 5ms);
  EXPECT_LE(std::chrono::abs(length_of(clip) - 30s), 5ms);
}

TEST(SessionGif, TheGifsPlaybackOfAGameLostOrQuitEndsNoGameOfThePlayers) {
  // A whole game lost, back to the menu, then a new game's bout: the GIF's
  // playback goes through the loss, which must not drop the new game kept.
  const auto lost = committed("lost_game.rec");
  const std::size_t keys = replay::key_starts(lost).size();
  console::MemoryStore store;
  KeptGifs gifs;
  Headless term;
  term.keys({console::keycode::exe, 'x', 'x'}).exe().key('x').idle(5).command(Command::gif_game).idle(5);
  Session::Options options;
  options.store = &store;
  options.gif = &gifs;
  Session session(term, options);
  session.continue_from(replay::cut_at_key(lost, keys - 5));
  term.polls_after_end_limit = 0;
  EXPECT_THROW(session.run(), console::ScriptEnded);
  session.finish();
  ASSERT_EQ(gifs.made.size(), 1u);
  ASSERT_TRUE(store.game) << "the game in progress is no longer kept";
  EXPECT_EQ(*store.game, session.text());
  EXPECT_EQ(console::display().text.row(1).substr(0, 19), "***** Level 1 *****");
}

TEST(SessionGif, InAPlaybackSaveGifTakesTheWholeRecordingAndThePlaybackStandsExactlyWhereItWas) {
  // A bout with a long run of polls with no key, paused in its middle.
  console::MemoryStore none;
  Headless recorder;
  recorder.key('x').exe().key('x').idle(400).key('o').idle(10);
  const auto events = parsed(play(recorder, none, nullptr).text);
  const auto stand = [&](bool gif, KeptGifs& gifs) {
    Headless term;
    term.idle(420).key(' ');
    if (gif) term.command(Command::gif_game);
    term.key('q');
    Session::Options options;
    options.store = &none;
    options.key_beat = key_beat;
    options.gif = &gifs;
    Session session(term, options);
    session.watch(events);
    EXPECT_EQ(session.run().kind, Session::Result::stopped);
    return std::make_pair(here(), session.text());
  };
  KeptGifs unused, gifs;
  const auto plain = stand(false, unused);
  const auto with_gif = stand(true, gifs);
  // Paused mid-bout, among the polls of the idle run.
  const std::string& text = plain.second;
  const std::string last_line = text.substr(text.rfind('\n', text.size() - 2) + 1);
  ASSERT_EQ(last_line.substr(0, 5), "idle ") << text;
  const int polls = std::stoi(last_line.substr(5));
  ASSERT_TRUE(polls > 0 && polls < 400) << last_line;
  ASSERT_EQ(plain.first.rows[0].substr(0, 19), "***** Level 1 *****");
  EXPECT_EQ(with_gif.first, plain.first);
  EXPECT_EQ(with_gif.second, plain.second) << "the playback stands elsewhere in the recording";
  ASSERT_EQ(gifs.made.size(), 1u);
  EXPECT_LE(std::chrono::abs(length_of(*gifs.made[0]) - watched(events).length), 5ms) << "the whole recording";
}

}  // namespace
