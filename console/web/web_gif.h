// The page's GIFs: each frame goes to the page's encoder (web/gif.js), which
// writes the GIF once it has them all and hands it to the browser as a
// download.
#pragma once

#include <string>

#include "console/pictures/gif.h"

namespace console::web {

// The page's GIFs have 2 x 2 pixels for each LCD pixel, as the command
// line's by default.
inline constexpr int gif_scale = 2;

class PageGif : public gif::Writer {
 public:
  // Downloaded as `name`.
  explicit PageGif(std::string name);
  ~PageGif() override;
  bool add(const gif::Frame& frame) override;
  bool finish() override;
  std::string error() const override { return error_; }

 private:
  std::string name_;
  bool finished_ = false;
  std::string error_;
};

}  // namespace console::web
