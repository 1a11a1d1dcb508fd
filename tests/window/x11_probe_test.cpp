// Which X displays the window asks first, with a deadline: those across a
// network, where a name lookup or a forwarding may say nothing for good;
// never those of this machine, which would only pay for a second connection.
#include "console/window/x11_probe.h"

#include <gtest/gtest.h>


namespace {

TEST(X11Probe, AsksOnlyDisplaysAcrossANetwork) {
  const struct {
    const char* display;
    bool across;
  } cases[] = {
      {":0", false},
      {":0.1", false},
      {"unix:0", false},
      {"unix/:0", false},
      {"local/:0", false},
      {"/tmp/launch-x/org.example:0", false},
      {"", false},
      {"nocolon", false},
      {"localhost:10.0", true},
      {"127.0.0.1:0", true},
      {"nohost:0", true},
      {"tcp/example.org:0", true},
      {"inet6/::1:0", true},
  };
  for (const auto& c : cases) EXPECT_EQ(console::window::x11_probe::across_network(c.display), c.across) << c.display;
  EXPECT_FALSE(console::window::x11_probe::across_network(nullptr));
}

}  // namespace
