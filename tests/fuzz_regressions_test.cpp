// Every input that a fuzz target once found at fault (tests/fuzz-regressions/),
// and every committed seed, through the same entry point the target calls:
// the fixes stay fixed without clang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/fuzz/entry_points.h"

namespace fuzz {
// A case shows as its target's name.
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }
}  // namespace fuzz

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FuzzInputs : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzInputs, FoundInputsAndSeedsPassTheirEntryPoint) {
  const fuzz::Target& target = GetParam();
  const fs::path root(GRONAK_SOURCE_DIR);
  const fs::path dirs[] = {root / "tests" / "fuzz-regressions" / target.name,
                           root / "tests" / "fuzz" / "seeds" / target.name};
  for (const fs::path& dir : dirs) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(target.run(slurp(entry.path())), "") << entry.path();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, FuzzInputs, ::testing::ValuesIn(fuzz::targets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
