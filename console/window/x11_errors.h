// When another client destroys the window or the X server goes away, Xlib's
// own handlers print six lines and exit; ours say why in one line. A lost
// window unwinds the game as a close does (the recording is finished), then
// the program ends with status 1; a lost server ends it at once, as Xlib
// requires.
#pragma once

namespace console::window::x11_errors {

// Takes over the error handlers of Xlib (loaded for it if need be, as SDL
// would load it). Called before SDL opens the display, then again once it
// has: SDL keeps the handler it finds and puts it back as it lets the
// display go, so ours still hold when the last errors come.
void install();
// True once the window is lost; the one line is then due at the end.
bool lost();
// Prints the one line and ends the program with status 1, if it was lost.
void exit_if_lost();
// The window is being let go: an error from now on answers a request made
// for it before, and means nothing. (SDL wakes its own wait by sending the
// window an event from a second connection; the server may read it after
// the window is destroyed, and the error comes as SDL closes that one.)
void letting_go();

}  // namespace console::window::x11_errors
