// The process entry: reads the command line, sets the terminal up, plays.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/terminal.h"
#include "shell/options.h"
#include "shell/shell.h"

#ifndef GRONAK_VERSION
#define GRONAK_VERSION "1.0.0"
#endif

int main(int argc, char** argv) {
  std::string error;
  const auto options = shell::parse_options(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "gronak: %s\n%s", error.c_str(), shell::usage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(shell::usage().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("gronak %s\n", GRONAK_VERSION);
    return 0;
  }

  auto terminal = console::Terminal::open(error);
  if (!terminal) {
    std::fprintf(stderr, "gronak: %s\n", error.c_str());
    return 1;
  }
  console::Settings settings;
  settings.speed_percent = options->speed_percent;
  settings.seed = options->seed;
  console::install(*terminal, settings);
  shell::main();
  return 0;
}
