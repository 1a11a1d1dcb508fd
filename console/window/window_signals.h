// Signals that end the process while the window is up (a hang-up, Ctrl-\,
// Ctrl-C in the terminal that started it, a kill): the handler only takes
// note; the window's wait notices and throws console::Signalled, the game
// unwinds, the recording is finished, the display let go, and then the
// program ends by the same signal, so that its status tells what happened.
#pragma once

namespace console::window::signals {

// Installs the handlers; a signal the process was started with ignored
// (nohup) stays ignored.
void install();
// The signal caught so far, or 0.
int caught();
// Puts the default handlers back.
void uninstall();

}  // namespace console::window::signals
