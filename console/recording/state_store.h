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

// Why a write was not taken, for what the player is told.
enum class Refusal {
  none,
  no_room,      // a full disk or quota, a full localStorage
  not_allowed,  // no permission, a read-only folder
  elsewhere,    // another program (another tab) keeps the game
  failed,       // anything else
};

// Where a kept game that does not play went: never deleted, and never over
// another one set aside before it.
struct SetAside {
  bool moved = false;
  std::string where;  // moved: the name it has now
  std::string why;    // not moved: why not, in one line
};

class Store {
 public:
  virtual ~Store() = default;
  // The kept game's text, if there is one; nothing with `error` set when
  // there is one that cannot be read (or is not a file of its own).
  virtual std::optional<std::string> kept(std::string& error) = 0;
  // Makes the kept game this program's to keep, one program (one tab) at a
  // time: true when it is, or already was; false when another has it. A
  // store without the claim writes no kept game (keep and keep_more refuse,
  // Refusal::elsewhere) and keeps its quick save to itself, so that it never
  // writes over another program's. Asked again, it tries again.
  virtual bool claim() = 0;
  // Each write says whether it was taken; one not taken leaves what was
  // there before (or nothing), never part of what was asked, and refusal()
  // and error() say why.
  // Replaces the kept game by `text`, a whole recording.
  virtual bool keep(std::string_view text) = 0;
  // Adds whole lines to the kept game.
  virtual bool keep_more(std::string_view lines) = 0;
  // There is nothing to continue any more.
  virtual bool forget() = 0;
  // Moves a kept game that does not play out of the way, beside it, never
  // deleting it nor one set aside before.
  virtual SetAside set_aside() = 0;
  // The quick save.
  virtual bool save_quick(std::string_view text) = 0;
  virtual std::optional<std::string> quick() = 0;
  // The kept game's name in messages.
  virtual std::string name() const = 0;
  // Why the last write was not taken, and the same in one line that names
  // what could not be written, for standard error (where nothing was
  // refused but nothing is lasting, error() says why).
  virtual Refusal refusal() const = 0;
  virtual std::string error() const = 0;
  // False where nothing outlives the program (no folder to keep it in): the
  // game is then kept for this run's quick saves only.
  virtual bool lasting() const { return true; }
};

// Where a whole recording goes as it is made (--record): grown by whole
// lines, and rewritten whole after a cut.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Each says whether it was taken; after one that was not, nothing more is.
  virtual bool append(std::string_view lines) = 0;
  virtual bool rewrite(std::string_view text) = 0;
};

// A text file that grows by whole lines: a write that fails (a full disk)
// is cut back to the last whole line, so that what is there always parses;
// after a failure nothing more is written and `error` says why. A rewrite
// keeps what the file and the new text share and writes the rest after it,
// in place: no second copy, so that a nearly full disk takes what fits, and
// at any moment the file is whole lines of the one game or the other.
class LineFile : public RecordSink {
 public:
  // Creates `path` (refusing an existing file unless `replace`) with `text`.
  static std::unique_ptr<LineFile> create(const std::string& path, bool replace, std::string_view text,
                                          std::string& error);
  // Opens `path` to record into as create does, but writes nothing yet: a
  // file being replaced keeps what it holds until `begin`, so that a game
  // that never starts (no terminal) costs the player nothing.
  static std::unique_ptr<LineFile> open(const std::string& path, bool replace, std::string& error);
  // Empties the file and writes `text`, its first lines.
  bool begin(std::string_view text);
  // True when `open` made the file: it was not there before.
  bool created() const { return created_; }
  // Takes over `fd`, a file open for appending.
  static std::unique_ptr<LineFile> adopt(int fd, const std::string& path);
  ~LineFile() override;
  bool append(std::string_view lines) override;
  // Puts `text` in place of everything.
  bool rewrite(std::string_view text) override;
  const std::string& error() const { return error_; }
  int error_number() const { return errno_; }
  const std::string& path() const { return path_; }

 private:
  LineFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void fail(int err);
  int fd_;
  std::string path_;
  std::string error_;
  int errno_ = 0;
  std::string content_;     // what the file holds, as written here
  bool content_known_ = true;
  bool created_ = true;
};

// Writes `text` to `path` whole, through a new file renamed over it: 0, or
// the errno of what failed.
int write_whole(const std::string& path, std::string_view text);

// The native store, in $XDG_STATE_HOME/gronak (by default
// ~/.local/state/gronak), made with mode 0700: game.rec and quicksave.rec,
// and the lock by which one program keeps the game at a time. A kept game
// that does not play is set aside as game.rec.bad, then game.rec.bad.2, ...
class FileStore : public Store {
 public:
  // Null, with a one-line reason, where no folder can be named.
  static std::unique_ptr<FileStore> open(std::string& error);
  // The folder it keeps its files in.
  static std::optional<std::string> folder();
  explicit FileStore(std::string folder) : folder_(std::move(folder)) {}
  ~FileStore() override;

  std::optional<std::string> kept(std::string& error) override;
  bool claim() override;
  bool keep(std::string_view text) override;
  bool keep_more(std::string_view lines) override;
  bool forget() override;
  SetAside set_aside() override;
  bool save_quick(std::string_view text) override;
  std::optional<std::string> quick() override;
  std::string name() const override { return game_path(); }
  Refusal refusal() const override { return refusal_; }
  std::string error() const override { return error_; }
  // Without the claim, nothing this program writes outlives it.
  bool lasting() const override { return claim_ != Claim::elsewhere; }

 private:
  enum class Claim { unasked, held, elsewhere };
  bool have_folder();
  bool holds_claim();
  bool refuse(Refusal why, std::string error);
  bool refuse_errno(const std::string& path, int err);
  std::string game_path() const { return folder_ + "/game.rec"; }
  std::string quick_path() const { return folder_ + "/quicksave.rec"; }
  std::string folder_;
  std::unique_ptr<LineFile> game_;
  Refusal refusal_ = Refusal::none;
  std::string error_;
  Claim claim_ = Claim::unasked;
  int lock_ = -1;
  std::optional<std::string> own_quick_;
};

// A store in memory, for tests and where nothing can be written.
class MemoryStore : public Store {
 public:
  std::optional<std::string> kept(std::string&) override { return game; }
  bool claim() override { return !claimed_elsewhere; }
  bool keep(std::string_view text) override {
    if (refused("game.rec")) return false;
    game = std::string(text);
    return true;
  }
  bool keep_more(std::string_view lines) override {
    if (refused("game.rec") || !game) return false;
    game->append(lines);
    return true;
  }
  bool forget() override {
    if (refused("game.rec")) return false;
    game.reset();
    return true;
  }
  SetAside set_aside() override {
    bad = game;
    game.reset();
    return {true, "game.rec.bad", {}};
  }
  bool save_quick(std::string_view text) override {
    // Kept in memory, to itself, even without the claim.
    if (refuse_writes != Refusal::none && refused("quicksave.rec")) return false;
    quick_save = std::string(text);
    return true;
  }
  std::optional<std::string> quick() override { return quick_save; }
  std::string name() const override { return "game.rec"; }
  Refusal refusal() const override { return refusal_; }
  std::string error() const override { return error_.empty() ? not_lasting_because : error_; }
  bool lasting() const override { return outlives_program && !claimed_elsewhere; }

  std::optional<std::string> game, quick_save, bad;
  // What a test makes of it: writes refused for this reason, another
  // program holding the claim, nothing outliving the program (and why).
  Refusal refuse_writes = Refusal::none;
  bool claimed_elsewhere = false;
  bool outlives_program = true;
  std::string not_lasting_because;

 private:
  bool refused(const char* file) {
    const Refusal why = claimed_elsewhere ? Refusal::elsewhere : refuse_writes;
    if (why == Refusal::none) return false;
    refusal_ = why;
    error_ = std::string("cannot write '") + file + "'";
    return true;
  }
  Refusal refusal_ = Refusal::none;
  std::string error_;
};

}  // namespace console
