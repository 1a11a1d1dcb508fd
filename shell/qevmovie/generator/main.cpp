// Draws the intro's 25 pictures and writes them out as a C++ source file of
// BMPTabType constants, in the order the intro shows them.
//
//   qev_generator OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <iostream>

#include "shell/qevmovie/generator/logo.h"
#include "shell/qevmovie/generator/word.h"

namespace {

struct Frame {
  const char* name;
  double degrees;  // how far the logo has turned
  int letters;     // how much of "studios" is written under it
};

// One turn of the logo, then the front view with the word typed under it.
// The angles are not evenly spread: they are where each view looks best at
// this size. Pictures on either side of an edge-on view are the mirror of each
// other, since each pair's angles add up to 180 or 540 degrees.
constexpr Frame frames[] = {
    {"qev0", 0, 0},          {"qev2", 22.25, 0},      {"qev4", 36.75, 0},
    {"qev6", 56.5, 0},       {"qev8", 77.75, 0},      {"qev9", 90, 0},
    {"qev11", 123.5, 0},     {"qev13", 143.25, 0},    {"qev15", 157.75, 0},
    {"qev17", 180, 0},       {"qev19", 200.5, 0},     {"qev21", 219, 0},
    {"qev23", 238.75, 0},    {"qev25", 257.5, 0},     {"qev26", 282.5, 0},
    {"qev28", 301.25, 0},    {"qev30", 321, 0},       {"qev32", 339.5, 0},
    {"qevs", 0, 1},          {"qevst", 0, 2},         {"qevstu", 0, 3},
    {"qevstud", 0, 4},       {"qevstudi", 0, 5},      {"qevstudio", 0, 6},
    {"qevstudios", 0, 7},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qev_generator OUTPUT.cpp\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "// Drawn by shell/qevmovie/generator when the game is built; not to be edited.\n"
         "#include \"shell/qevmovie/qevmovie.h\"\n\n"
         "namespace shell {\n\n"
         "const BMPTabType qev_pictures[qev_picture_count] = {\n";
  for (const Frame& f : frames) {
    qevgen::Picture p = qevgen::logo(f.degrees);
    qevgen::write_word(p, f.letters);
    out << "    // " << f.name << "\n    {";
    const auto bytes = p.lcd_bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
      out << (i % 16 == 0 ? "\n        " : " ") << hex;
    }
    out << "\n    },\n";
  }
  out << "};\n\n}  // namespace shell\n";
  out.close();
  if (!out) {
    std::cerr << "qev_generator: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
