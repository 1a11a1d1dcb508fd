// A player's session with the game, the same in the terminal, the window and
// the page. The game is deterministic, so a state of it is the recording up
// to that point: continuing a game, rewinding (F3), quick save and load (F2,
// F4) and seeking in a playback all cut the recording at a key and play it
// back at speed 0, showing nothing, into the game that then goes on.
//
// A versus match is the same mechanism: its recording (version 2) begins
// with its `versus` line, which the game takes at its start as the answer
// to which game it plays, so that continuing, rewinding, loading and
// watching one start a versus match, whatever the session was started for.
// Player 2's keys are recorded as `key2` lines, read where the game polls
// and reads player 2 (console/input.h gives the order: a bout's tick polls
// player 1, then player 2, each once); the polls of both that found no key
// make one idle run. A source of player 2's keys (a second keyboard hand, a
// pad, a keypad, the network) is only a source of Keys with player 2: the
// game state changes through nothing else.
//
// The recordings' format, their playback and the files a game is kept in are
// console/recording/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/recording/replay.h"
#include "console/recording/state_store.h"
#include "shell/pictures.h"

namespace shell {

class Session : public console::replay::Viewer {
 public:
  // Where a live game's events come from instead of the keyboard and the
  // clock: a network match, which answers both players' polls and reads in
  // the order the game makes them (console/input.h), and may send the game
  // back to a point of its recording (go_back).
  class Source : public console::Input {
   public:
    // Whose was the code of the last blocking read: 1 or 2.
    virtual int last_player() const = 0;
  };

  struct Options {
    console::Settings settings;              // the player's speed, and seed
    console::Store* store = nullptr;         // the kept game and the quick save; null: none
    console::RecordSink* record = nullptr;   // --record: the whole game, as it goes
    console::Duration key_beat{0};           // a playback's hold on a key the player stopped for
    bool take_over_at_end = false;           // a playback's end hands the game to the player
    std::string name;                        // of the recording watched, for what the player is told
    std::string record_name;                 // of `record`, for the messages
    long long step_limit = -1;               // requests replayed before StepLimit (tests); -1: no end
    gif::Out* gif = nullptr;                 // where F9's and Save GIF's GIFs go; null: nowhere
    // A new game is a versus match; `record` then begins with the first line
    // of a versus match's recording, else with a game's against the computer
    // (and is written afresh when the game played is the other).
    bool versus = false;
    // With a source, the kept game and `record` hold only what the source
    // has settled: the events before its last settle().
    Source* source = nullptr;
    // A point reached by playing back goes on in step with the game that
    // left it, for a front end whose clock comes back with the point (a
    // libretro state): the pauses from its last event on are live ones (a
    // playback's are seen), the match loop's tick counting on (on_caught_up
    // sets it back). Otherwise the game goes on from the point at once, its
    // tick started afresh, and a playback is seen from the next event on.
    bool resume_in_step = false;
  };
  using Event = console::replay::Event;

  // Where the game stands in its recording: the events before it, and the
  // polls already taken of the idle run that follows them. Polls come in
  // the order console/input.h gives, so a player's N-th poll in the game
  // stands at the same point whenever the game is played again.
  struct Point {
    std::size_t events = 0;
    std::uint64_t idle = 0;
  };

  Session(console::Frontend& screen, Options options);
  ~Session() override;

  // Live play, from the state that `events` reach (none: program start);
  // reaching it shows nothing. `kept`: they are the store's kept game.
  void continue_from(std::vector<Event> events, bool kept = false);
  // Live play from the store's kept game, or a new game where none is kept.
  // One that cannot be read or does not play is set aside (or, where it
  // cannot be moved, left as it is and not written over), said on the screen
  // as the new game starts and in warning().
  void continue_kept();
  // A playback of `events` to watch, with its controls: space pauses, the
  // arrows step while paused, + and - change the pace, Home goes back to the
  // start, t takes over, q stops.
  void watch(std::vector<Event> events);
  // A recording that grows while it is watched (a spectator's of a network
  // match): more() adds what came to `events` (the last of them, an idle
  // run, may grow), says whether anything did, or that nothing ever will.
  class Growing {
   public:
    enum class Grown { no, yes, never };
    virtual Grown more(std::vector<Event>& events) = 0;

   protected:
    ~Growing() = default;
  };
  // Watching a recording as it grows: `events`, what there is so far, are
  // played unseen to their end, as a continue is; from there the playback
  // shows what `growing` brings as it comes, with the controls of watch()
  // and End (Command::live) back to the newest.
  void follow(std::vector<Event> events, Growing& growing);
  // The same from a point of it (a libretro state of the playback), reached
  // unseen first.
  void watch(std::vector<Event> events, Point from);

  struct Result {
    enum Kind { ended, stopped, out_of_sync } kind = ended;
    int line = 0;  // of out_of_sync
  };
  // Plays until the game ends, or a playback stops. A kept game that does
  // not play is set aside and a new game starts: `warning` then says why.
  Result run();
  // Writes what is still pending of the recording (the program ends).
  void finish();

  // The recording so far, as --record writes it.
  std::string text() const;

  // The recording up to `at`: what brings the game back to that point.
  std::vector<Event> cut_at(Point at) const;
  // Called at every poll of a player's, replayed or live, before it is
  // answered: whose it is (1 or 2), its number from 1 in the game, and the
  // point it stands at (so that the recording can be cut there, a key put
  // in its place, and the game played on from there at speed 0).
  std::function<void(int player, long long number, Point at)> on_poll;
  // Called once the last event of the point live play starts from is
  // taken, before the game goes on: a front end whose clock comes back with
  // the point (a libretro state) sets the pacing back there too.
  std::function<void()> on_caught_up;
  // Where live play stands now.
  Point point() const { return {events_.size(), pending_idle_}; }
  // The events so far (those before point()).
  const std::vector<Event>& events() const { return events_; }
  // Sends live play back to `at`, dropping the events since: the game is
  // played again from the start, unseen, at speed 0, and goes on from there.
  // A network match's rollback: the mechanism of rewind.
  [[noreturn]] void go_back(const Point& at);
  // With a source: the events before `at` are final, and go to the kept game
  // and to --record.
  void settle(const Point& at);

  // Why the game to continue could not be, if it could not.
  const std::string& warning() const { return warning_; }
  // The same as the player is told it, in the player's language (the page
  // shows all of it).
  const std::string& shown_warning() const { return shown_warning_; }
  // Every write that was not taken (the kept game, the quick save, the
  // recording), each said once, in the order they came: for standard error
  // once the screen is let go. The player was told on the screen as well.
  const std::vector<std::string>& errors() const { return errors_; }
  // Asks the store for the claim on the kept game again (the page's tab
  // that takes the game over): granted, the whole game is kept again from
  // the next event on.
  bool reclaim();
  // The --record file stopped short of the game: it could not be written,
  // or the game grew past the limit of a recording.
  bool recording_cut() const { return recording_cut_; }
  // A game is in progress (from its first bout to its end): what a new game
  // would leave behind.
  bool in_progress() const { return keeping_; }

  // Plays `events` unseen, at speed 0, to learn whether the game takes
  // them: 0, or the line of the first it does not take. For a recording to
  // continue, refused before any screen is set up.
  static int misfit_line(const std::vector<Event>& events);

  // The session of the game being played, if any.
  static Session* current();
  // Called by the shell when a game ends as a player ends it (the exit
  // screen, a game lost or won): there is nothing to continue any more.
  static void game_ended();
  // Called by the shell when the player quits with a game in progress (the
  // exit screen with "Retour au jeu" offered): the game is kept as it stood
  // before the key that chose to quit, so that it continues at that menu.
  static void game_left();

  // The front end the game draws on (silent while a state is restored).
  void present(const console::Display& display) override;
  console::Key read_key() override;
  bool key_waiting() override;
  void sleep(console::Duration d) override;
  void idle_tick(console::Duration tick) override;
  void check() override;

  // Where the game's events come from: the recording, then the players.
  // `player` 1 or 2: that player's poll or read; 0: either player's read.
  bool raw_waiting(int player);
  int read_raw(int player);
  std::uint32_t seed();
  bool versus();

 private:
  struct Restore {};  // unwinds the game to start it again from events_
  enum class Mode { live, watching };

  bool replaying() const;
  template <class T>
  T caught_up_after(T answer);
  bool caught_up();
  void go_live();
  void become_visible();
  void command(const console::Key& key);
  void take_keys();
  void live_sleep(console::Duration d);
  void viewer_key(const console::Key& key);
  void seek(long key);
  void seek_event(std::size_t target);
  void step(int direction);
  void prepare_live(std::vector<Event> events);
  void restore_live(std::vector<Event> events);
  void take_over();
  void redraw();
  void set_pace(int step);
  int pace_speed() const;
  long keys_played() const;
  void report_progress();
  void report_state(bool active = true);
  bool wait_for_more();
  Growing::Grown take_more();
  void append(Event e);
  void claim_kept();
  void set_aside_kept();
  void forget_kept();
  void stop_keeping(const char* notice, const std::string& error);
  void refused_keep();
  void stop_recording(const char* notice, bool at_limit);
  void errors_once(const std::string& line);
  void tell(const char* notice);
  void flush_idle();
  void sync_sinks();
  bool end_of_playback();
  std::vector<Event> consumed() const;
  bool before_visible() const;
  // A GIF: asked for in the game, made once the game is unwound (its
  // playback needs the game's state), then the game is back where it was.
  struct GifRequest {
    std::vector<Event> events;
    console::Command kind;
  };
  void ask_gif(console::Command kind);
  void make_gif();
  void take_game_of(const std::vector<Event>& events);
  console::Input& live_input();
  void write_line(const std::string& line);

  // The game's Input: Frontend::key_waiting and Input::key_waiting share a
  // name but not a meaning.
  class Events;

  Options options_;
  std::vector<Event> events_;
  std::vector<std::size_t> starts_;  // key presses in events_ (watching)
  Mode mode_ = Mode::live;
  std::optional<console::replay::Player> player_;
  std::optional<console::LiveInput> live_;
  std::deque<console::Key> waiting_;  // the game's keys, taken from the front end
  std::uint64_t pending_idle_ = 0;
  std::size_t visible_from_ = 0;  // the event from which screens are shown
  std::uint32_t visible_idle_ = 0;  // and the polls of it already played, when it is an idle run
  std::optional<GifRequest> gif_request_;
  bool silent_ = false;
  bool live_now_ = false;
  bool paused_ = false;
  bool in_pause_ = false;         // the viewer's keys are read in a pause of the game
  bool pause_when_visible_ = false;
  bool continuing_ = false;       // reaching a kept game, which may not play
  bool keeping_ = false;          // a game is in progress: keep it
  bool left_in_progress_ = false;  // quit mid-game: the kept game stays
  bool owns_kept_ = false;        // the kept game is this session's
  bool sinks_stale_ = false;      // the files must be rewritten whole
  std::optional<std::vector<Event>> before_load_;  // undoes a quick load that does not play
  std::size_t settled_ = 0;       // with a source: the events the files may hold
  std::uint64_t resumed_idle_ = 0;  // idle polls of a point gone back to, to run on
  bool versus_;                   // the game is a versus match
  long long polls_[2] = {0, 0};   // each player's polls in the game so far
  bool sinks_versus_;             // the record file begins as a versus match's
  int pace_ = 0;                  // a playback's pace: 2^pace times
  long reported_ = -1;
  bool at_end_ = false;           // a playback's last screen waits for the viewer
  std::optional<console::Key> first_key_;  // the key that took it over, for the game
  console::PlaybackState shown_state_;
  std::string warning_;
  std::string shown_warning_;
  std::vector<std::string> errors_;
  std::string start_notice_;      // found before the game runs, told as it starts
  bool claimed_ = false;          // the store was asked for the claim
  bool kept_elsewhere_ = false;   // and another program has it
  bool keep_refused_ = false;     // nothing more is kept this run
  bool told_not_kept_ = false;    // the player was told why
  bool record_refused_ = false;
  bool recording_cut_ = false;
  std::size_t kept_bytes_ = 0, recorded_bytes_ = 0;
  std::unique_ptr<Events> events_input_;
  Growing* growing_ = nullptr;    // a playback that grows as it is watched
};

}  // namespace shell
