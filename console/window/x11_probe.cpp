#include "console/window/x11_probe.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace console::window::x11_probe {
namespace {

using OpenDisplay = Display* (*)(const char*);
using CloseDisplay = int (*)(Display*);

// Shared with the thread, which may outlive the wait.
struct Attempt {
  std::mutex mutex;
  std::condition_variable ended;
  bool over = false;
  Display* display = nullptr;
};

CloseDisplay close_display = nullptr;
Display* opened = nullptr;

}  // namespace

bool across_network(const char* display_name) {
  if (!display_name || !*display_name || *display_name == '/') return false;  // "/…:0": a socket's path
  std::string_view name = display_name;
  if (const auto slash = name.find('/'); slash != std::string_view::npos) {
    const std::string_view protocol = name.substr(0, slash);
    if (protocol == "unix" || protocol == "local") return false;
    name.remove_prefix(slash + 1);
  }
  const auto colon = name.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view host = name.substr(0, colon);
  return !host.empty() && host != "unix";
}

Answer ask(std::chrono::milliseconds deadline) {
  // The very Xlib that SDL opens the display with.
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY);
  if (!xlib) return Answer::refused;
  const auto open = reinterpret_cast<OpenDisplay>(::dlsym(xlib, "XOpenDisplay"));
  close_display = reinterpret_cast<CloseDisplay>(::dlsym(xlib, "XCloseDisplay"));
  if (!open || !close_display) return Answer::refused;
  auto attempt = std::make_shared<Attempt>();
  // Xlib is never used from two threads at once: the game waits for this
  // one, or ends without a window.
  std::thread([attempt, open] {
    Display* display = open(nullptr);
    const std::lock_guard lock(attempt->mutex);
    attempt->display = display;
    attempt->over = true;
    attempt->ended.notify_all();
  }).detach();
  std::unique_lock lock(attempt->mutex);
  if (!attempt->ended.wait_for(lock, deadline, [&] { return attempt->over; })) return Answer::silent;
  opened = attempt->display;
  return opened ? Answer::opened : Answer::refused;
}

void release() {
  if (opened) close_display(opened);
  opened = nullptr;
}

}  // namespace console::window::x11_probe
