#include "tests/support.h"

#include "fight/tuning.h"

namespace testing_support {

void Game::SetUp() {
  fight::restore_program_start();
  console::Settings s;
  s.seed = 12345;
  console::install(term, s);
}

std::vector<std::string> rows_of(const console::Display& d) {
  std::vector<std::string> out;
  for (int y = 1; y <= console::rows; ++y) out.push_back(d.text.row(y));
  return out;
}

std::vector<std::string> Game::screen_rows() const { return rows_of(console::display()); }
std::string Game::row(int y) const { return console::display().text.row(y); }

}  // namespace testing_support
