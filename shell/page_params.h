// The web page's URL parameters: ?seed=N and ?speed=P, taken as --seed and
// --speed are, and ?versus=1 as --versus (0 as its absence).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct PageParams {
  int speed_percent = 100;
  std::optional<std::uint32_t> seed;
  bool versus = false;  // a new game is a versus match
};

// Reads the query of the page's URL ("?seed=5&speed=50"; the '?' may be left
// out). Parameters of other names are left alone, and the last of two with
// the same name counts. A bad value leaves its parameter at the default and
// sets `error` to one line naming it (both, the speed first, when both are bad);
// `error` is cleared otherwise.
PageParams parse_page_params(std::string_view query, std::string& error);

}  // namespace shell
