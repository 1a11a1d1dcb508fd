// Where a game outlives the program: the game in progress, kept as it is
// played so that it can be continued, and the quick save. Both are
// recordings; the files of the native store are written whole, by a new file
// renamed over the old, or grown by whole lines, so that a crash, a hang-up
// or a full disk never leaves one that does not play.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace console {

class Store {
 public:
  virtual ~Store() = default;
  // The kept game's text, if there is one; nothing with `error` set when
  // there is one that cannot be read.
  virtual std::optional<std::string> kept(std::string& error) = 0;
  // Replaces the kept game by `text`, a whole recording.
  virtual void keep(std::string_view text) = 0;
  // Adds whole lines to the kept game.
  virtual void keep_more(std::string_view lines) = 0;
  // There is nothing to continue any more.
  virtual void forget() = 0;
  // Moves a kept game that does not play out of the way (beside it, as
  // *.bad); returns where it went, for the message.
  virtual std::string set_aside() = 0;
  // The quick save: true once written.
  virtual bool save_quick(std::string_view text) = 0;
  virtual std::optional<std::string> quick() = 0;
  // The kept game's name in messages.
  virtual std::string name() const = 0;
};

// Where a whole recording goes as it is made (--record): grown by whole
// lines, and rewritten whole after a cut.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void append(std::string_view lines) = 0;
  virtual void rewrite(std::string_view text) = 0;
};

// A text file that grows by whole lines: a write that fails (a full disk)
// is cut back to the last whole line, so that what is there always parses;
// after a failure nothing more is written and `error` says why.
class LineFile : public RecordSink {
 public:
  // Creates `path` (refusing an existing file unless `replace`) with `text`.
  static std::unique_ptr<LineFile> create(const std::string& path, bool replace, std::string_view text,
                                          std::string& error);
  // Takes over `fd`, a file open for appending.
  static std::unique_ptr<LineFile> adopt(int fd, const std::string& path);
  ~LineFile() override;
  void append(std::string_view lines) override;
  // Puts `text` in place of everything, as a new file renamed over the old.
  void rewrite(std::string_view text) override;
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  LineFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void fail(int err);
  int fd_;
  std::string path_;
  std::string error_;
};

// Writes `text` to `path` whole, through a new file renamed over it: 0, or
// the errno of what failed.
int write_whole(const std::string& path, std::string_view text);

// The native store, in $XDG_STATE_HOME/gronak (by default
// ~/.local/state/gronak), made with mode 0700: game.rec and quicksave.rec.
class FileStore : public Store {
 public:
  // Null, with a one-line reason, where no folder can be named.
  static std::unique_ptr<FileStore> open(std::string& error);
  // The folder it keeps its files in.
  static std::optional<std::string> folder();
  explicit FileStore(std::string folder) : folder_(std::move(folder)) {}

  std::optional<std::string> kept(std::string& error) override;
  void keep(std::string_view text) override;
  void keep_more(std::string_view lines) override;
  void forget() override;
  std::string set_aside() override;
  bool save_quick(std::string_view text) override;
  std::optional<std::string> quick() override;
  std::string name() const override { return game_path(); }
  // Why the last write failed, if one did.
  const std::string& error() const { return error_; }

 private:
  bool have_folder();
  std::string game_path() const { return folder_ + "/game.rec"; }
  std::string quick_path() const { return folder_ + "/quicksave.rec"; }
  std::string folder_;
  std::unique_ptr<LineFile> game_;
  std::string error_;
};

// A store in memory, for tests and where nothing can be written.
class MemoryStore : public Store {
 public:
  std::optional<std::string> kept(std::string&) override { return game; }
  void keep(std::string_view text) override { game = std::string(text); }
  void keep_more(std::string_view lines) override {
    if (game) game->append(lines);
  }
  void forget() override { game.reset(); }
  std::string set_aside() override {
    bad = game;
    game.reset();
    return "game.rec.bad";
  }
  bool save_quick(std::string_view text) override {
    quick_save = std::string(text);
    return true;
  }
  std::optional<std::string> quick() override { return quick_save; }
  std::string name() const override { return "game.rec"; }

  std::optional<std::string> game, quick_save, bad;
};

}  // namespace console
