#include "console/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

#include "console/one_line.h"
#include "console/replay.h"

namespace console::replay {

std::unique_ptr<Recorder> Recorder::create(const std::string& path, bool force, std::string& error) {
  // O_EXCL makes "does it exist?" and "create it" one step.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (force ? O_TRUNC : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    if (errno == EEXIST)
      error = "cannot record to '" + one_line(path) + "': the file already exists (--force overwrites it)";
    else
      error = "cannot record to '" + one_line(path) + "': " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<Recorder> r(new Recorder(fd, path, !force));
  r->write_line(std::string(header));
  if (!r->write_error_.empty()) {
    error = r->write_error_;
    r->discard();
    return nullptr;
  }
  return r;
}

std::unique_ptr<Recorder> Recorder::in_memory() {
  std::unique_ptr<Recorder> r(new Recorder(-1, "", false));
  r->in_memory_ = true;
  r->write_line(std::string(header));
  return r;
}

Recorder::~Recorder() {
  finish();
  if (fd_ >= 0) ::close(fd_);
}

void Recorder::write_line(const std::string& line) {
  if (in_memory_) {
    memory_.append(line).push_back('\n');
    return;
  }
  if (fd_ < 0 || !write_error_.empty()) return;
  const std::string text = line + "\n";
  std::size_t done = 0;
  // One write per event: whatever ends the run, the file holds every whole
  // line written so far.
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      write_error_ = "cannot record to '" + one_line(path_) + "': " + std::strerror(errno);
      // A full disk may have taken part of the line: cut it off, so that the
      // file still plays back up to the last event it holds whole. Should
      // even that fail, the message above is still the one to give.
      [[maybe_unused]] const int cut = ::ftruncate(fd_, whole_bytes_);
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  whole_bytes_ += static_cast<off_t>(text.size());
}

// The lines write_idle_run would write for `run` polls.
std::string Recorder::idle_lines(std::uint64_t run) {
  std::string lines;
  while (run > 0) {
    const std::uint64_t part = run < max_idle_run ? run : max_idle_run;
    lines.append("idle " + std::to_string(part)).push_back('\n');
    run -= part;
  }
  return lines;
}

void Recorder::write_idle_run() {
  while (idle_run_ > 0) {
    const std::uint64_t part = idle_run_ < max_idle_run ? idle_run_ : max_idle_run;
    write_line("idle " + std::to_string(part));
    idle_run_ -= part;
  }
}

std::string Recorder::text() const { return in_memory_ ? memory_ + idle_lines(idle_run_) : std::string(); }

bool Recorder::key_waiting() {
  assert(source_ && "Recorder::record_from must run first");
  const bool waiting = source_->key_waiting();
  // A poll that finds a key needs no event: the key that follows says it.
  if (!waiting) ++idle_run_;
  return waiting;
}

int Recorder::read_raw() {
  assert(source_ && "Recorder::record_from must run first");
  const int code = source_->read_raw();
  write_idle_run();
  write_line("key " + std::to_string(code));
  return code;
}

std::uint32_t Recorder::seed() {
  assert(source_ && "Recorder::record_from must run first");
  const std::uint32_t s = source_->seed();
  write_idle_run();
  write_line("seed " + std::to_string(s));
  return s;
}

void Recorder::finish() { write_idle_run(); }

void Recorder::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  idle_run_ = 0;
  if (created_) ::unlink(path_.c_str());
}

}  // namespace console::replay
