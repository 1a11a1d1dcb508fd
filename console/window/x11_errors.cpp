#include "console/window/x11_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace console::window::x11_errors {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IOErrorHandler = int (*)(Display*);
using GetErrorText = int (*)(Display*, int, char*, int);
using DisplayString = char* (*)(Display*);

GetErrorText get_error_text = nullptr;
DisplayString display_string = nullptr;
char reason[160];
volatile bool window_lost = false;
volatile bool let_go = false;

// The first error says why; the window is then gone, and the errors that
// follow (SDL letting go of it) say nothing more.
int on_error(Display* display, XErrorEvent* event) {
  if (window_lost || let_go) return 0;
  window_lost = true;
  char text[96] = "";
  if (get_error_text) get_error_text(display, event->error_code, text, sizeof text);
  std::snprintf(reason, sizeof reason, "the window was lost (X error %d%s%s)", event->error_code, *text ? ": " : "",
                text);
  return 0;
}

// Xlib ends the process once this returns: say it in one line, and end.
int on_io_error(Display* display) {
  char line[200];
  const char* name = display_string ? display_string(display) : nullptr;
  const int n = std::snprintf(line, sizeof line, "gronak: lost the connection to the display '%s'\n",
                              name ? name : "");
  if (n > 0) [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, line, static_cast<std::size_t>(n));
  ::_exit(1);
}

}  // namespace

void install() {
  // The very library SDL uses: one set of handlers for every connection.
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY);
  if (!xlib) return;
  let_go = false;
  const auto set_error = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(::dlsym(xlib, "XSetErrorHandler"));
  const auto set_io_error = reinterpret_cast<IOErrorHandler (*)(IOErrorHandler)>(::dlsym(xlib, "XSetIOErrorHandler"));
  get_error_text = reinterpret_cast<GetErrorText>(::dlsym(xlib, "XGetErrorText"));
  display_string = reinterpret_cast<DisplayString>(::dlsym(xlib, "XDisplayString"));
  if (set_error) set_error(on_error);
  if (set_io_error) set_io_error(on_io_error);
  // Kept open: the handlers live as long as the connection.
}

bool lost() { return window_lost; }

void letting_go() { let_go = true; }

void exit_if_lost() {
  if (!window_lost) return;
  for (char& c : reason)
    if (c == '\n') c = ' ';
  std::fprintf(stderr, "gronak: %s\n", reason);
  std::exit(1);
}

}  // namespace console::window::x11_errors
