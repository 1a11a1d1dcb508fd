#include "console/recording/state_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/one_line.h"
#include "console/recording/replay.h"

namespace console {
namespace {

std::string reason(const std::string& path, int err) {
  return "cannot write '" + one_line(path) + "': " + std::strerror(err);
}

// Writes all of `text`; false with errno set when a write fails.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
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
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// ------------------------------------------------------------- LineFile

std::unique_ptr<LineFile> LineFile::open(const std::string& path, bool replace, std::string& error) {
  // O_EXCL makes "does it exist?" and "create it" one step; a file being
  // replaced is opened as it is, and emptied only by begin().
  bool created = true;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_APPEND, 0644);
  if (fd < 0 && errno == EEXIST && replace) {
    created = false;
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_APPEND);
  }
  if (fd < 0) {
    error = errno == EEXIST ? "cannot record to '" + one_line(path) + "': the file already exists (--force overwrites it)"
                            : "cannot record to '" + one_line(path) + "': " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<LineFile> file(new LineFile(fd, path));
  file->created_ = created;
  return file;
}

bool LineFile::begin(std::string_view text) {
  if (fd_ < 0 || !error_.empty()) return false;
  // Only a regular file has anything to empty (a forced /dev/null has not).
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd_, 0) != 0) {
    fail(errno);
    return false;
  }
  content_.clear();
  content_known_ = true;
  return append(text);
}

std::unique_ptr<LineFile> LineFile::create(const std::string& path, bool replace, std::string_view text,
                                           std::string& error) {
  std::unique_ptr<LineFile> file = open(path, replace, error);
  if (!file) return nullptr;
  if (!file->begin(text)) {
    error = file->error_;
    if (file->created_) ::unlink(path.c_str());
    return nullptr;
  }
  return file;
}

std::unique_ptr<LineFile> LineFile::adopt(int fd, const std::string& path) {
  std::unique_ptr<LineFile> file(new LineFile(fd, path));
  file->content_known_ = false;
  return file;
}

LineFile::~LineFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LineFile::fail(int err) {
  errno_ = err;
  error_ = "cannot record to '" + one_line(path_) + "': " + std::strerror(err);
}

bool LineFile::append(std::string_view lines) {
  if (fd_ < 0 || !error_.empty()) return false;
  if (lines.empty()) return true;
  const off_t before = ::lseek(fd_, 0, SEEK_END);
  if (write_all(fd_, lines)) {
    content_.append(lines);
    return true;
  }
  const int err = errno;
  // Half a line would make the whole file unreadable: take it back.
  if (before >= 0 && ::ftruncate(fd_, before) != 0) {
  }
  fail(err);
  return false;
}

bool LineFile::rewrite(std::string_view text) {
  if (fd_ < 0 || !error_.empty()) return false;
  // The whole lines the file already shares with `text` stay.
  std::size_t keep = 0;
  if (content_known_) {
    const auto [a, b] = std::mismatch(content_.begin(), content_.end(), text.begin(), text.end());
    keep = static_cast<std::size_t>(a - content_.begin());
    if (keep < content_.size() || keep < text.size()) {
      const std::size_t line_end = std::string_view(content_).substr(0, keep).rfind('\n');
      keep = line_end == std::string_view::npos ? 0 : line_end + 1;
    }
  }
  if (!content_known_ || keep < content_.size()) {
    if (::ftruncate(fd_, static_cast<off_t>(keep)) != 0) {
      fail(errno);
      return false;
    }
    content_.resize(keep);
    content_known_ = true;
  }
  return append(text.substr(keep));
}

int write_whole(const std::string& path, std::string_view text) {
  const std::string fresh = path + ".new";
  // A file of its own, new: whatever was left under that name (a FIFO would
  // block the open, a link lead elsewhere) goes first.
  ::unlink(fresh.c_str());
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  struct stat old {};
  // Keeps the permissions of a file that is there already (a --record file).
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  int err = write_all(fd, text) ? 0 : errno;
  ::close(fd);
  if (err == 0 && ::rename(fresh.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(fresh.c_str());
  return err;
}

// ------------------------------------------------------------ FileStore

namespace {

// One of the game's own files, opened so that nothing but a regular file is
// read and nothing blocks: a FIFO put in its place would otherwise hold the
// open() until a writer comes. A symbolic link to a regular file is taken.
std::optional<std::string> read_own(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read '" + one_line(path) + "': " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = one_line(path) + ": not a regular file";
    return std::nullopt;
  }
  return replay::read_recording(fd, path, error);
}

// The names a game set aside takes, in turn: game.rec.bad, game.rec.bad.2, ...
constexpr int most_set_aside = 999;
std::string aside_name(const std::string& game, int n) {
  // Appended in turn: g++ 12 takes `"." + std::to_string(n)` inlined for an
  // overlapping copy (-Wrestrict, a false alarm of its own).
  std::string name = game + ".bad";
  if (n != 1) name.append(".").append(std::to_string(n));
  return name;
}

// Renames `from` to `to` unless something is there already: 0, or errno.
int rename_if_free(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: a hard link never replaces.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::string> FileStore::folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The base directory rules: a relative path is to be ignored.
  if (state && *state == '/') return std::string(state) + "/gronak";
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

FileStore::~FileStore() {
  if (lock_ >= 0) ::close(lock_);  // the claim goes with it
}

// Made on the first write, so that a run that keeps nothing makes nothing.
bool FileStore::have_folder() {
  if (make_folders(folder_, 0700)) return true;
  const int err = errno;
  refuse_errno(folder_, err);
  error_ = "cannot make '" + one_line(folder_) + "': " + std::strerror(err);
  return false;
}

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
  struct stat st {};
  if (::lstat(game_path().c_str(), &st) != 0) return std::nullopt;
  if (S_ISLNK(st.st_mode) && ::stat(game_path().c_str(), &st) != 0) return std::nullopt;  // a link to nothing
  return read_own(game_path(), error);
}

// An advisory lock on a file of its own in the folder: the kernel lets it go
// with the program, however the program ends.
bool FileStore::claim() {
  if (claim_ == Claim::held) return true;
  if (!have_folder()) return true;  // nothing can be written here, by anyone
  const std::string path = folder_ + "/lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return true;  // a folder where no lock can be made: its writes will say why
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    claim_ = Claim::elsewhere;
    return false;
  }
  lock_ = fd;
  claim_ = Claim::held;
  return true;
}

bool FileStore::holds_claim() {
  if (claim_ == Claim::unasked) claim();
  if (claim_ != Claim::elsewhere) return true;
  return refuse(Refusal::elsewhere, "another GRONAK keeps the game in '" + one_line(folder_) + "'");
}

bool FileStore::keep(std::string_view text) {
  if (!holds_claim() || !have_folder()) return false;
  // Whole, through a new file: a kept game never stands half written.
  if (const int err = write_whole(game_path(), text)) {
    game_.reset();
    return refuse_errno(game_path(), err);
  }
  const int fd = ::open(game_path().c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    game_.reset();
    return refuse_errno(game_path(), errno);
  }
  game_ = LineFile::adopt(fd, game_path());
  return true;
}

bool FileStore::keep_more(std::string_view lines) {
  if (!holds_claim()) return false;
  if (!game_) return refuse(Refusal::failed, reason(game_path(), EBADF));
  if (game_->append(lines)) return true;
  refuse_errno(game_path(), game_->error_number());
  return false;
}

bool FileStore::forget() {
  if (!holds_claim()) return false;
  game_.reset();
  if (::unlink(game_path().c_str()) == 0 || errno == ENOENT) return true;
  return refuse_errno(game_path(), errno);
}

// Never over another game set aside, nor over whatever else took its name
// (a folder): the next free number.
SetAside FileStore::set_aside() {
  if (!holds_claim()) return {false, {}, error_};
  game_.reset();
  for (int n = 1; n <= most_set_aside; ++n) {
    const std::string bad = aside_name(game_path(), n);
    const int err = rename_if_free(game_path(), bad);
    if (err == 0) return {true, bad, {}};
    if (err != EEXIST) return {false, {}, std::strerror(err)};
  }
  return {false, {}, "every name from game.rec.bad to game.rec.bad." + std::to_string(most_set_aside) + " is taken"};
}

// Without the claim the quick save stays this program's own, in memory: it
// never writes over the one of the program that keeps the game.
bool FileStore::save_quick(std::string_view text) {
  if (claim_ == Claim::unasked) claim();
  if (claim_ == Claim::elsewhere) {
    own_quick_ = std::string(text);
    return true;
  }
  if (!have_folder()) return false;
  const int err = write_whole(quick_path(), text);
  if (err == 0) return true;
  return refuse_errno(quick_path(), err);
}

// A quick save that is there but cannot be read (not a file of its own) is
// an empty one, which does not play.
std::optional<std::string> FileStore::quick() {
  if (own_quick_) return own_quick_;
  struct stat st {};
  if (::lstat(quick_path().c_str(), &st) != 0) return std::nullopt;
  std::string error;
  auto text = read_own(quick_path(), error);
  return text ? text : std::string();
}

}  // namespace console
