// Two-colour PNG pictures in the LCD's palette: screenshots of the window and
// of a playback, and anything else drawn as dark and light pixels.
#pragma once

#include <cstdint>
#include <string>

#include "console/lcd_image.h"

namespace console {

// Writes `width` x `height` pixels (row-major, 1 a dark pixel) to `path` as a
// palette PNG in lcd_dark_rgb and lcd_light_rgb, each pixel drawn as a
// `scale` x `scale` square. An existing file is refused unless `overwrite`;
// without it the file is created exclusively, so a file that appears
// meanwhile is never replaced. On failure returns false, sets `error` to
// one line and removes the file if it created it.
bool write_png(const std::string& path, int width, int height, const std::uint8_t* dark, int scale,
               bool overwrite, std::string& error);

// The whole 128 x 64 LCD.
bool write_png(const std::string& path, const LcdImage& image, int scale, bool overwrite, std::string& error);

}  // namespace console
