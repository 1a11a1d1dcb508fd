#include "shell/netplay/play.h"

#include "console/pacing.h"
#include "shell/netplay/match.h"

namespace netplay {

Duration tick_at(int speed_percent) {
  return std::chrono::duration_cast<Duration>(console::pacing::tick * std::max(speed_percent, 1) / 100);
}

Result play_match(console::Frontend& screen, console::net::Transport& transport, const Config& config,
                  shell::Session::Options options, const std::vector<std::string>& where,
                  const std::function<void(const std::string&)>& log, Observer* observer) {
  Result result;
  Match match(screen, transport, config, log);
  match.observer = observer;
  // What the match cost, whichever way it ends.
  const auto figures = [&] {
    result.rollbacks = match.link().rollbacks();
    result.ticks_played_again = match.link().ticks_played_again();
    result.ticks = match.link().begun();
    result.bytes_sent = transport.bytes_sent();
    result.bytes_received = transport.bytes_received();
  };
  if (!match.meet(where)) {
    result.kind = match.link().state() == Link::State::ended && match.link().ending().kind != Ending::left_here
                      ? Result::ended
                      : Result::gave_up;
    result.ending = match.link().ending();
    return result;
  }
  // Both sides at the host's pace; the seeds come from the link.
  options.settings.speed_percent = match.link().terms().speed;
  options.settings.seed.reset();
  options.versus = true;
  options.source = &match.source();
  shell::Session session(match.frontend(), options);
  match.attach(session);
  session.continue_from({});
  try {
    session.run();
    match.game_over();
  } catch (const Over&) {
    result.kind = Result::ended;
    result.ending = match.link().ending();
    result.recording = session.text();
    figures();
    match.show_ending();
    return result;
  } catch (...) {
    // The program ends under the match (a closed window, a signal): the
    // other side is told rather than left to find the silence.
    match.link().leave();
    throw;
  }
  result.recording = session.text();
  figures();
  return result;
}

}  // namespace netplay
