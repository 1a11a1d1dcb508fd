// How long the original's busy work lasts here. One loop turn of the busy-wait
// delay is sized so that an ordinary strike's pause (10000 turns) is a short
// visible beat and a knock-out's (65535 turns) keeps its 6.5x ratio to it.
#pragma once

#include <chrono>

namespace console::pacing {

using namespace std::chrono_literals;

inline constexpr std::chrono::nanoseconds loop_turn = 15us;        // 10000 -> 0.15 s, 65535 -> 0.98 s
inline constexpr std::chrono::nanoseconds bitmap_copy = 800us;     // the intro's 4950 copies -> 4 s
inline constexpr std::chrono::nanoseconds blank_write = 830us;     // 300 blanks between credit lines -> 0.25 s
inline constexpr std::chrono::nanoseconds tick = 30ms;             // one tick of the match loop

}  // namespace console::pacing
