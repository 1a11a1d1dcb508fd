// The libretro core's states, as RetroArch hands them back (a file on disk,
// a netplay peer's): read as the core reads them.
#include <algorithm>
#include <string>
#include <vector>

#include "console/libretro/state.h"
#include "tests/fuzz/entry_points.h"

namespace fuzz {

// A state is taken exactly when it is one the core could have written: its
// bytes are what writing it gives, its recording is one the parser takes,
// and that recording plays back as the recording target holds; or it is
// refused in one clean line.
std::string libretro_state(std::string_view bytes) {
  namespace lr = console::libretro;
  const std::span<const std::uint8_t> in(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::string error;
  const auto state = lr::read_state(in, "1.0.0", error);
  if (!state) {
    if (error.empty()) return "refused without a reason";
    if (std::any_of(error.begin(), error.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      return "a refusal that is not one clean line: " + error;
    return "";
  }
  std::vector<std::uint8_t> again(bytes.size());
  if (!lr::write_state(*state, again)) return "a state taken that cannot be written again";
  if (!std::equal(again.begin(), again.end(), in.begin())) return "a state taken that writes other bytes";
  std::string parse_error;
  const auto events = console::replay::parse(state->recording, "the state's recording", parse_error);
  if (!events || events->size() != state->events.size()) return "a state taken whose recording is not its events";
  return recording(state->recording);
}

}  // namespace fuzz
