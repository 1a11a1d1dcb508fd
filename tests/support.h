// Shared test fixture: a fresh game on the headless front end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"

namespace testing_support {

// Every test starts from the program's start-up state on a headless front
// end with pacing at 100 % (virtual, so free) and a fixed seed.
class Game : public ::testing::Test {
 protected:
  void SetUp() override;
  console::Headless term;

  // The text screen as the player sees it now, row by row.
  std::vector<std::string> screen_rows() const;
  std::string row(int y) const;
};

// Rows of a display's text screen.
std::vector<std::string> rows_of(const console::Display& d);

}  // namespace testing_support
