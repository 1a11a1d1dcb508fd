/*
 * Keeps the first ending signal in one flag, which install() arms the handlers to set and caught()
 * lets the caller poll. Uninstalling does not clear it, so the signal can still be read
 * afterwards.
 */
#include "console/window/window_signals.h"

#include <csignal>

namespace console::window::signals {
namespace {

constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

volatile sig_atomic_t pending = 0;
bool installed = false;

void on_signal(int sig) {
  if (!pending) pending = sig;
}

bool ignored(int sig) {
  struct sigaction old {};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

void install() {
  if (installed) return;
  installed = true;
  for (const int sig : ending_signals) {
    if (ignored(sig)) continue;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // Interrupted system calls that can be restarted resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
  }
}

int caught() { return pending; }

void uninstall() {
  if (!installed) return;
  installed = false;
  for (const int sig : ending_signals)
    if (!ignored(sig)) std::signal(sig, SIG_DFL);
}

}  // namespace console::window::signals
