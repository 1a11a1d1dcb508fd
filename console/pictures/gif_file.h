// GIF files written with giflib: the LCD in its two colours, each LCD pixel
// a `scale` x `scale` square, each frame only the rectangle that changed,
// left in place under the next. No loop: the GIF plays once and its last
// picture stays, as a game ends on its last screen.
#pragma once

#include <memory>
#include <string>

#include "console/pictures/gif.h"

namespace console::gif {

// The largest scale of a GIF, as of a screenshot.
inline constexpr int largest_scale = 16;

class File : public Writer {
 public:
  // Creates `path` for a GIF; an existing file is refused unless
  // `overwrite`, and without it the file is created exclusively, so that a
  // file that appears meanwhile is never replaced. Null, with `error` one
  // line, when it cannot.
  static std::unique_ptr<File> create(const std::string& path, int scale, bool overwrite, std::string& error);
  // The first name from gronak-0001.gif to gronak-9999.gif that nothing in
  // the current folder has (a dangling symbolic link included), as the
  // window's screenshots are named; `name` is the one taken.
  static std::unique_ptr<File> create_numbered(int scale, std::string& name, std::string& error);
  // A GIF never finished (a failure, a playback that did not play) is
  // removed: no partial GIF is left behind.
  ~File() override;
  // For a program with no handlers of its own: from now on, a signal that
  // ends it (a hang-up, Ctrl-C, Ctrl-\\, kill) removes the GIF being
  // written, as a failure would, then ends it by that signal. A signal
  // ignored from the start (nohup) stays ignored.
  static void remove_unfinished_on_signals();

  bool add(const Frame& frame) override;
  bool finish() override;
  std::string error() const override { return error_; }

 private:
  struct Impl;
  explicit File(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

}  // namespace console::gif
