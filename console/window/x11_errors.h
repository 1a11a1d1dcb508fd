// When another client destroys the window or the X server goes away, Xlib's
// own handlers print six lines and exit; ours say why in one line. A lost
// window unwinds the game as a close does (the recording is finished), then
// the program ends with status 1; a lost server ends it at once, as Xlib
// requires.
#pragma once

namespace console::window::x11_errors {

// Takes over the error handlers of the X11 connection that SDL opened, if
// the window is on X11 (SDL loads Xlib itself: nothing is linked for it).
void install();
// True once the window is lost; the one line is then due at the end.
bool lost();
// Prints the one line and ends the program with status 1, if it was lost.
void exit_if_lost();

}  // namespace console::window::x11_errors
