// A network match's recording as the session writes it, kept in memory: the
// versus header, then every line as it comes.
#pragma once

#include <string>
#include <string_view>

#include "console/recording/replay.h"
#include "console/recording/state_store.h"

namespace testing_support {

class Recorded : public console::RecordSink {
 public:
  bool append(std::string_view lines) override {
    text.append(lines);
    return true;
  }
  bool rewrite(std::string_view t) override {
    text = t;
    return true;
  }
  std::string text = std::string(console::replay::versus_header) + "\n";
};

}  // namespace testing_support
