#include "console/pictures/gif.h"

#include <algorithm>

namespace console::gif {
namespace {

// The hundredths from the GIF's start, rounded: each frame's delay is the
// difference of two of these, so that no rounding adds up.
long long hundredths(Duration at) { return (at + hundredth / 2) / hundredth; }

}  // namespace

Rect changed(const LcdImage& before, const LcdImage& after) {
  int left = lcd_width, right = -1, top = lcd_height, bottom = -1;
  for (int y = 0; y < lcd_height; ++y) {
    const std::uint8_t* a = &before.pixels[y * lcd_width];
    const std::uint8_t* b = &after.pixels[y * lcd_width];
    if (std::equal(a, a + lcd_width, b)) continue;
    top = std::min(top, y);
    bottom = y;
    for (int x = 0; x < lcd_width; ++x)
      if (a[x] != b[x]) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  }
  if (bottom < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

void Assembler::show(const LcdImage& image, Duration at) {
  if (next_) {
    if (at - next_->start >= shortest) {
      write(*held_, next_->start);
      held_ = std::move(next_);
    }
    // Else it is dropped, and the picture before stays on over its time.
    next_.reset();
  }
  if (!held_) {
    held_ = Picture{image, at};
    return;
  }
  if (image == held_->image) return;
  next_ = Picture{image, at};
}

bool Assembler::end(Duration at) {
  if (held_ && next_) {
    write(*held_, next_->start);
    held_ = std::move(next_);
    next_.reset();
  }
  if (held_) write(*held_, at);
  held_.reset();
  return !failed_;
}

void Assembler::write(const Picture& picture, Duration until) {
  long long delay = hundredths(until) - hundredths(picture.start);
  const Rect area = written_ ? changed(*written_, picture.image) : Rect{0, 0, lcd_width, lcd_height};
  // A picture that differs in nothing (the first replaced before it was
  // written) still needs a frame: one pixel of what is there.
  add(picture.image, area.width > 0 ? area : Rect{0, 0, 1, 1}, static_cast<int>(std::min<long long>(delay, longest_delay)));
  for (delay -= longest_delay; delay > 0; delay -= longest_delay)
    add(picture.image, {0, 0, 1, 1}, static_cast<int>(std::min<long long>(delay, longest_delay)));
  written_ = picture.image;
}

void Assembler::add(const LcdImage& image, Rect area, int delay) {
  if (failed_) return;
  if (!out_.add({image, area, delay})) failed_ = true;
}

}  // namespace console::gif
