/*
 * Keeps a game in progress and a quick save on disk as text, and grows a recording by whole lines.
 * Whole texts go through write_whole, which fills a neighbouring file and renames it into place;
 * later lines go through a LineFile, which holds a descriptor open for appending. FileStore::keep
 * opens the LineFile that keep_more needs, while forget, set_aside and a failed keep drop it, so
 * keep has to succeed again before more lines are taken.
 */
#include "console/state_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/one_line.h"
#include "console/replay.h"

namespace console {
namespace {

std::string reason(const std::string& path, int err) {
  return "cannot write '" + one_line(path) + "': " + std::strerror(err);
}

// Writes all of `text`; false with errno set when a write fails.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // A write may take only part: of 10 bytes with 4 taken, the next round offers the other 6.
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes `path` and its parents that are missing, the new ones with `mode`.
bool make_folders(const std::string& path, mode_t mode) {
  // Cuts at each slash after the first character and at the end: "/a/b" makes "/a", then "/a/b".
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  // EEXIST also comes from a plain file of that name, so the end result is checked to be a folder.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// ------------------------------------------------------------- LineFile

std::unique_ptr<LineFile> LineFile::create(const std::string& path, bool replace, std::string_view text,
                                           std::string& error) {
  // O_EXCL makes "does it exist?" and "create it" one step.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND | (replace ? O_TRUNC : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    error = errno == EEXIST ? "cannot record to '" + one_line(path) + "': the file already exists (--force overwrites it)"
                            : "cannot record to '" + one_line(path) + "': " + std::strerror(errno);
    return nullptr;
  }
  // The LineFile owns the descriptor from here, so the early return below closes it too.
  std::unique_ptr<LineFile> file(new LineFile(fd, path));
  if (!file->append(text)) {
    error = file->error_;
    // Without `replace`, O_EXCL proves that this call made the file, so removing it loses nothing
    // older.
    if (!replace) ::unlink(path.c_str());
    return nullptr;
  }
  return file;
}

std::unique_ptr<LineFile> LineFile::adopt(int fd, const std::string& path) {
  return std::unique_ptr<LineFile>(new LineFile(fd, path));
}

LineFile::~LineFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LineFile::fail(int err) { error_ = "cannot record to '" + one_line(path_) + "': " + std::strerror(err); }

bool LineFile::append(std::string_view lines) {
  if (fd_ < 0 || !error_.empty()) return false;
  if (lines.empty()) return true;
  // The length to return to: if 12 of 30 bytes reach a 100-byte file, it is cut from 112 back to
  // 100.
  const off_t before = ::lseek(fd_, 0, SEEK_END);
  if (write_all(fd_, lines)) return true;
  // Saved first, as ftruncate may change errno.
  const int err = errno;
  // Half a line would make the whole file unreadable: take it back.
  if (before >= 0 && ::ftruncate(fd_, before) != 0) {
  }
  fail(err);
  return false;
}

bool LineFile::rewrite(std::string_view text) {
  if (fd_ < 0 || !error_.empty()) return false;
  if (const int err = write_whole(path_, text)) {
    fail(err);
    return false;
  }
  // The old descriptor still refers to the file that the rename replaced, so lines appended there
  // would be lost. It is closed only once the new one is open, which keeps fd_ valid on failure.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    fail(errno);
    return false;
  }
  ::close(fd_);
  fd_ = fd;
  return true;
}

int write_whole(const std::string& path, std::string_view text) {
  // In the same folder, because rename cannot cross file systems. O_TRUNC clears a leftover from
  // an interrupted run.
  const std::string fresh = path + ".new";
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  struct stat old {};
  // Keeps the permissions of a file that is there already (a --record file).
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  int err = write_all(fd, text) ? 0 : errno;
  ::close(fd);
  if (err == 0 && ::rename(fresh.c_str(), path.c_str()) != 0) err = errno;
  // On failure `path` still holds its old content; only the new file goes.
  if (err != 0) ::unlink(fresh.c_str());
  return err;
}

// ------------------------------------------------------------ FileStore

std::optional<std::string> FileStore::folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The base directory rules: a relative path is to be ignored.
  if (state && *state == '/') return std::string(state) + "/gronak";
  // Reached when XDG_STATE_HOME is unset, empty or relative.
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.local/state/gronak";
  return std::nullopt;
}

std::unique_ptr<FileStore> FileStore::open(std::string& error) {
  const auto where = folder();
  if (!where) {
    error = "no folder to keep the game in (neither XDG_STATE_HOME nor HOME is set)";
    return nullptr;
  }
  return std::make_unique<FileStore>(*where);
}

// Made on the first write, so that a run that keeps nothing makes nothing.
bool FileStore::have_folder() {
  if (make_folders(folder_, 0700)) return true;
  const int err = errno;
  // Sets the refusal from the errno; the next line then replaces only the message.
  refuse_errno(folder_, err);
  error_ = "cannot make '" + one_line(folder_) + "': " + std::strerror(err);
  return false;
}

FileStore::~FileStore() = default;

bool FileStore::refuse(Refusal why, std::string error) {
  refusal_ = why;
  error_ = std::move(error);
  return false;
}

bool FileStore::refuse_errno(const std::string& path, int err) {
  const Refusal why = err == ENOSPC || err == EDQUOT || err == EFBIG ? Refusal::no_room
                      : err == EACCES || err == EPERM || err == EROFS ? Refusal::not_allowed
                                                                        : Refusal::failed;
  return refuse(why, reason(path, err));
}

std::optional<std::string> FileStore::kept(std::string& error) {
  if (::access(game_path().c_str(), F_OK) != 0) return std::nullopt;
  return replay::read_recording(game_path(), error);
}

bool FileStore::claim() { return true; }

bool FileStore::keep(std::string_view text) {
  if (!have_folder()) return false;
  // Whole, through a new file: a kept game never stands half written.
  if (const int err = write_whole(game_path(), text)) {
    // Without this, keep_more would go on adding the new game's lines to the old one.
    game_.reset();
    return refuse_errno(game_path(), err);
  }
  const int fd = ::open(game_path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    game_.reset();
    return refuse_errno(game_path(), errno);
  }
  game_ = LineFile::adopt(fd, game_path());
  return true;
}

bool FileStore::keep_more(std::string_view lines) {
  // No successful keep came before; the last refusal and error stay as they were.
  if (!game_) return false;
  if (game_->append(lines)) return true;
  // LineFile hands on its message but no errno, so the refusal is the general one.
  return refuse(Refusal::failed, game_->error());
}

bool FileStore::forget() {
  game_.reset();
  // A file already gone counts as forgotten.
  if (::unlink(game_path().c_str()) == 0 || errno == ENOENT) return true;
  return refuse_errno(game_path(), errno);
}

SetAside FileStore::set_aside() {
  game_.reset();
  // An earlier *.bad is replaced, so just the latest is held.
  const std::string bad = game_path() + ".bad";
  if (::rename(game_path().c_str(), bad.c_str()) != 0) return {false, {}, std::strerror(errno)};
  return {true, bad, {}};
}

bool FileStore::save_quick(std::string_view text) {
  if (!have_folder()) return false;
  const int err = write_whole(quick_path(), text);
  if (err == 0) return true;
  return refuse_errno(quick_path(), err);
}

std::optional<std::string> FileStore::quick() {
  // Stays local: the caller gets no reason for a failed read.
  std::string error;
  if (::access(quick_path().c_str(), F_OK) != 0) return std::nullopt;
  return replay::read_recording(quick_path(), error);
}

}  // namespace console
