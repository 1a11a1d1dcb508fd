// Everything a run takes from outside: whether a key is waiting, the raw key
// codes, and the seeds of the random generator. Live play reads the front end
// and the clock; a recording or a playback stands in for it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "console/frontend.h"

namespace console {

class Input {
 public:
  virtual ~Input() = default;
  // kbhit: is a raw code waiting?
  virtual bool key_waiting() = 0;
  // getch: the next raw code, waiting if needed.
  virtual int read_raw() = 0;
  // randomize: the seed to use.
  virtual std::uint32_t seed() = 0;
};

// Keys from the front end, extended keys split into 0 and their code; seeds
// from the calendar clock, or N, N + 1, ... when a seed was given.
class LiveInput : public Input {
 public:
  LiveInput(Frontend& frontend, std::optional<std::uint32_t> first_seed)
      : frontend_(frontend), next_seed_(first_seed) {}
  bool key_waiting() override;
  int read_raw() override;
  std::uint32_t seed() override;

 private:
  Frontend& frontend_;
  std::optional<std::uint32_t> next_seed_;
  std::deque<int> pending_;
};

}  // namespace console
