// What a headless playback prints of the game when it ends: the console's
// trace shows only screens, so the program supplies the game's state.
#pragma once

#include <string>

namespace shell {

// The game's state at the end of a trace: level, lives and temp, in a
// versus match the bouts each player won ("manches 1 0"), then one line for
// each fighter.
std::string trace_state();

}  // namespace shell
