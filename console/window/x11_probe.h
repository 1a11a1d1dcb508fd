// Whether the X display answers, within a deadline. Xlib waits for as long
// as the name lookup, the connection and the server's greeting take, and
// nothing interrupts it: a host that the DNS does not answer, one that drops
// the connection's packets, a display that takes the connection and never
// says a word (a stale ssh forwarding) would hold the game before its window
// for as long as they like.
#pragma once

#include <chrono>

namespace console::window::x11_probe {

// Whether a display name is one across a network, reached by a name lookup
// and a TCP connection ("host:0", "tcp/host:0", an ssh forwarding's
// "localhost:10.0"), which is where a display may say nothing; a display of
// this machine (":0", "unix:0") is a local socket, answered at once, and
// not worth the extra connection.
bool across_network(const char* display_name);

enum class Answer {
  opened,   // the display named by DISPLAY is there
  refused,  // it is not (no such display, host or server; not allowed)
  silent,   // neither, once the deadline had passed
};

// Opens the display. A thread still waiting at the deadline is left to
// wait, for the program to end.
Answer ask(std::chrono::milliseconds deadline);
// Closes the display that ask() opened, once SDL has opened its own: a
// server may take tens of milliseconds to greet a client that comes just
// after another left.
void release();

}  // namespace console::window::x11_probe
