// What a network match tells whoever publishes it to spectators
// (shell/netplay/watch.*): the point of the recording both players have
// settled, and the state of the game at the ticks the two sides compare.
// The match plays the same with or without one.
#pragma once

#include <cstdint>

#include "shell/netplay/protocol.h"
#include "shell/session.h"

namespace netplay {

class Observer {
 public:
  // The events of `session` before `at`, and the polls `at` names after
  // them, are final.
  virtual void settled(const shell::Session& session, shell::Session::Point at) = 0;
  // Tick `tick` began at `at` with the game's state `sum` (played again
  // after a rollback, it is told again).
  virtual void compared(Frame tick, shell::Session::Point at, std::uint32_t sum) = 0;

 protected:
  ~Observer() = default;
};

}  // namespace netplay
