#include "shell/pictures.h"

#include <algorithm>

#include "console/language/catalogue.h"
#include "fight/tuning.h"
#include "shell/shell.h"

namespace shell::gif {
namespace {

namespace film = console::film;

// What the player is told of a GIF the session made, in the player's
// language; %s stands for what each text names, wherever a translation puts
// it.
struct Notice {
  static constexpr const char* saved = M_("GIF enregistre : %s");      // its name
  static constexpr const char* not_saved = M_("GIF non enregistre : %s");  // why
  static constexpr const char* no_play = M_("la partie ne se rejoue pas (ligne %s)");
};
// For --gif's message on standard error, in English as the command line's.
constexpr const char* no_play_message = "the game does not play back (out of sync at line %s)";

std::string fill(const char* text, const std::string& value) { return console::fill(text, {value}); }

// The whole program from its start-up state, as a playback plays it.
void program() {
  fight::restore_program_start();
  shell::main();
}

std::string out_of_sync(int line) { return fill(no_play_message, std::to_string(line)); }

}  // namespace

console::replay::Outcome time(const std::vector<Event>& events, console::Duration key_beat,
                              film::Timeline& timeline) {
  return film::measure(events, program, key_beat, timeline);
}

film::Span span_of(const Clip& clip, const film::Timeline& timeline) {
  switch (clip.kind) {
    case Clip::keys:
      return {timeline.keys[static_cast<std::size_t>(clip.from - 1)].shown,
              timeline.keys[static_cast<std::size_t>(clip.to - 1)].done, clip.from, clip.to};
    case Clip::last:
      return {std::max(console::Duration{0}, timeline.length - clip.length), console::Duration::max()};
    case Clip::whole:
      break;
  }
  return {};
}

bool write(const std::vector<Event>& events, console::Duration key_beat, film::Span span,
           console::gif::Writer& out, std::string& error) {
  console::gif::Assembler frames(out);
  const console::replay::Outcome outcome = film::shoot(events, program, key_beat, span, frames);
  if (outcome.kind != console::replay::Outcome::Complete) {
    error = out_of_sync(outcome.line);
    return false;
  }
  if (frames.failed() || !out.finish()) {
    error = out.error();
    return false;
  }
  return true;
}

std::string save(const std::vector<Event>& events, const Clip& clip, Out& out) {
  film::Timeline timeline;
  const console::replay::Outcome outcome = time(events, out.key_beat, timeline);
  if (outcome.kind != console::replay::Outcome::Complete)
    return fill(console::tr(Notice::not_saved), fill(console::tr(Notice::no_play), std::to_string(outcome.line)));
  std::string name, error;
  std::unique_ptr<console::gif::Writer> writer = out.open(name, error);
  if (!writer || !write(events, out.key_beat, span_of(clip, timeline), *writer, error))
    return fill(console::tr(Notice::not_saved), error);
  return fill(console::tr(Notice::saved), name);
}

}  // namespace shell::gif
