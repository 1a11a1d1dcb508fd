// Recording a game: everything the run takes from outside (seeds, idle polls,
// raw key codes) written to a file one event a line, as it happens, or kept
// in memory where there is no file to write (the web page).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "console/input.h"

namespace console::replay {

class Recorder : public Input {
 public:
  // Creates the file and writes its first line. Refuses an existing file
  // unless `force`. Returns null with a one-line reason in `error`.
  static std::unique_ptr<Recorder> create(const std::string& path, bool force, std::string& error);
  // Keeps the recording in memory instead, for text().
  static std::unique_ptr<Recorder> in_memory();
  ~Recorder() override;

  // Where the events really come from: the keyboard and the clock.
  void record_from(Input& source) { source_ = &source; }

  bool key_waiting() override;
  int read_raw() override;
  std::uint32_t seed() override;

  // Writes the run of idle polls still pending (the game is over).
  void finish();
  // Removes the file again, when the game could not start at all.
  void discard();
  // Empty while every write has succeeded; otherwise why one failed.
  const std::string& write_error() const { return write_error_; }
  // The recording so far, as the file would hold it once finished (memory
  // only; empty for a file).
  std::string text() const;

 private:
  Recorder(int fd, std::string path, bool created) : fd_(fd), path_(std::move(path)), created_(created) {}
  void write_line(const std::string& line);
  void write_idle_run();
  static std::string idle_lines(std::uint64_t run);

  int fd_;
  off_t whole_bytes_ = 0;  // the length of the file's whole lines
  std::string path_;
  bool created_;
  Input* source_ = nullptr;
  std::uint64_t idle_run_ = 0;
  std::string write_error_;
  bool in_memory_ = false;
  std::string memory_;
};

}  // namespace console::replay
