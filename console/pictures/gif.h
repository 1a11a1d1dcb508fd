// console/pictures/: pictures of the LCD: PNG files (png), GIF frames (gif)
// and their files (gif_file, giflib), and the film that times a playback's
// pictures (film). It uses the console and recordings; the game's half, a
// game as a GIF, is shell/pictures.*, and the page's encoder console/web/web_gif.*.
//
// Animated GIFs of the LCD: the pictures of a playback, each with the time
// it came on screen, turned into GIF frames (the rectangle that changed and
// how long it stays), which a Writer puts into a file: giflib natively
// (console/pictures/gif_file.h), the page's own encoder in a browser.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "console/frontend.h"
#include "console/lcd_image.h"

namespace console::gif {

// A GIF's delays are in hundredths of a second, at most 65535 a frame.
inline constexpr Duration hundredth = std::chrono::milliseconds(10);
inline constexpr int longest_delay = 65535;
// Browsers hold a frame of 0 or 1 hundredth for 10 hundredths: a picture
// shown for less than 2 is left out (its time goes to the one before), so
// that the GIF keeps the game's pace wherever it plays.
inline constexpr Duration shortest = 2 * hundredth;

// In LCD pixels.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Frame {
  const LcdImage& image;  // the whole LCD as it is from this frame on
  Rect area;              // what the frame stores: what changed since the frame before, the whole LCD first
  int delay;              // in hundredths of a second
};

class Writer {
 public:
  virtual ~Writer() = default;
  // False once the GIF cannot be written; error() then says why.
  virtual bool add(const Frame& frame) = 0;
  // Ends the GIF (its last frame stays on screen: it plays once).
  virtual bool finish() = 0;
  virtual std::string error() const = 0;
};

// The rectangle around every pixel that differs; empty when none does.
Rect changed(const LcdImage& before, const LcdImage& after);

// Turns pictures into frames. Identical pictures in a row are one frame;
// an inner picture shown for less than `shortest` is left out; the first
// and the last always stay, being where the GIF starts and ends. Delays are
// rounded to hundredths with the rounding carried over, so that they add up
// to the GIF's length to within half a hundredth; a picture held longer than
// a frame can say is held by frames that change nothing.
class Assembler {
 public:
  explicit Assembler(Writer& out) : out_(out) {}
  // `image` is on screen from `at` on (from the GIF's start; never earlier
  // than the picture before).
  void show(const LcdImage& image, Duration at);
  // The GIF ends at `at`, the last picture held until then. False when the
  // writer failed, now or before.
  bool end(Duration at);
  bool failed() const { return failed_; }

 private:
  struct Picture {
    LcdImage image;
    Duration start;
  };
  void write(const Picture& picture, Duration until);
  void add(const LcdImage& image, Rect area, int delay);

  Writer& out_;
  std::optional<Picture> held_;  // kept: written once the next kept one starts
  std::optional<Picture> next_;  // after it, unless it turns out too short to see
  std::optional<LcdImage> written_;
  bool failed_ = false;
};

}  // namespace console::gif
