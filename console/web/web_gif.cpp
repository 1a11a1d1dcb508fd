#include "console/web/web_gif.h"

#include <emscripten.h>

#include <cstdlib>

// The page's side lives in web/gif.js, merged into the object passed to the
// module as `page`.
EM_JS(void, js_gif_begin, (int scale, int dark, int light), { Module.page.gifBegin(scale, dark, light); });
EM_JS(void, js_gif_frame, (const std::uint8_t* pixels, int x, int y, int width, int height, int delay), {
  Module.page.gifFrame(HEAPU8.subarray(pixels, pixels + 128 * 64), x, y, width, height, delay);
});
// Empty when the download was handed to the browser, else why not.
EM_JS(char*, js_gif_end, (const char* name), {
  const error = Module.page.gifEnd(UTF8ToString(name));
  const size = lengthBytesUTF8(error) + 1;
  const out = _malloc(size);
  stringToUTF8(error, out, size);
  return out;
});
EM_JS(void, js_gif_drop, (), { Module.page.gifDrop(); });

namespace console::web {

PageGif::PageGif(std::string name) : name_(std::move(name)) {
  js_gif_begin(gif_scale, static_cast<int>(lcd_dark_rgb), static_cast<int>(lcd_light_rgb));
}

// A GIF never finished (a playback that did not play) is dropped.
PageGif::~PageGif() {
  if (!finished_) js_gif_drop();
}

bool PageGif::add(const gif::Frame& frame) {
  js_gif_frame(frame.image.pixels.data(), frame.area.x, frame.area.y, frame.area.width, frame.area.height,
               frame.delay);
  return true;
}

bool PageGif::finish() {
  finished_ = true;
  char* error = js_gif_end(name_.c_str());
  error_ = error;
  std::free(error);
  return error_.empty();
}

}  // namespace console::web
