// The test relay (tests/net/relay.cpp) as a child process, for the time of a
// test: its bad line between a side and 127.0.0.1:TARGET.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

class Relay {
 public:
  Relay(std::uint16_t target, std::vector<std::string> shape) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> args = {GRONAK_RELAY, "0", std::to_string(target)};
    args.insert(args.end(), shape.begin(), shape.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, GRONAK_RELAY, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = ::fdopen(out[0], "r");
    int port = 0;
    if (output_ && std::fscanf(output_, "relay on %d", &port) == 1) port_ = static_cast<std::uint16_t>(port);
  }
  ~Relay() { stop(); }
  std::uint16_t port() const { return port_; }
  // Stops it, and returns what it says it carried.
  std::string stop() {
    if (pid_ <= 0) return {};
    ::kill(pid_, SIGTERM);
    char line[256] = {};
    // Past the end of the line that named the port.
    while (std::fgets(line, sizeof line, output_) && std::string(line).rfind("relay carried", 0) != 0) line[0] = 0;
    ::waitpid(pid_, nullptr, 0);
    std::fclose(output_);
    pid_ = 0;
    return line;
  }

 private:
  pid_t pid_ = 0;
  FILE* output_ = nullptr;
  std::uint16_t port_ = 0;
};

}  // namespace testing_support
