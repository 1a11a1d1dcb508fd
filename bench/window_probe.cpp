// Starts a command and watches the middle row of the screen (where a centred
// window lies) until the window shows the LCD's glass, and then a dark
// pixel; prints the times from the fork and the command's pid, and leaves it
// running for the caller to measure further.
// usage: gronak_window_probe COMMAND [ARG]...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "console/lcd_image.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gronak_window_probe COMMAND [ARG]...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "gronak_window_probe: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Not our output: whoever reads the probe's would wait for the game too.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  double glass_ms = -1, picture_ms = -1;
  while (picture_ms < 0 && ms_since(start) < 5000) {
    XImage* row = XGetImage(display, root, 0, height / 2, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
    if (row) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t rgb = static_cast<std::uint32_t>(XGetPixel(row, x, 0)) & 0xFFFFFF;
        if (rgb == console::lcd_light_rgb && glass_ms < 0) glass_ms = ms_since(start);
        if (rgb == console::lcd_dark_rgb && glass_ms >= 0) {
          picture_ms = ms_since(start);
          break;
        }
      }
      XDestroyImage(row);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  std::printf("pid %d glass_ms %.1f first_picture_ms %.1f\n", static_cast<int>(pid), glass_ms, picture_ms);
  XCloseDisplay(display);
  return 0;
}
