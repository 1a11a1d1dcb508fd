// One libFuzzer binary per entry point: GRONAK_FUZZ_TARGET names it. A fault
// is printed and aborts, which libFuzzer reports as a crash with its input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/fuzz/entry_points.h"

namespace {

const fuzz::Target& target() {
  for (const fuzz::Target& t : fuzz::targets)
    if (t.name == GRONAK_FUZZ_TARGET) return t;
  std::fprintf(stderr, "no fuzz target named %s\n", GRONAK_FUZZ_TARGET);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::Target& t = target();
  const std::string fault = t.run(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "fuzz target %s: %s\n", GRONAK_FUZZ_TARGET, fault.c_str());
    std::abort();
  }
  return 0;
}
