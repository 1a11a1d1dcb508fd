// The lines under the terminal's frame: in a game the calculator's keys and,
// where there is room, the session's F2, F3 and F4; in a playback what it is
// doing, for as long as it lasts, then its own keys where they fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keymap.h"
#include "console/terminal_render.h"

namespace {

using namespace console::term;

// The lines under the frame, top to bottom.
std::vector<std::string> under_frame(Size have, std::string_view notice, std::string_view status, Keys keys) {
  std::vector<std::string> lines;
  for (const Piece& p : window_pieces(console::Display{}, true, have, notice, status, keys))
    if (!p.lcd) lines.push_back(p.text);
  return lines;
}

TEST(TerminalLegend, AGameNamesTheSessionsKeysWhereTheyFitAPlaybackItsStateThenItsKeys) {
  const std::string calculator = console::key_legend;
  struct Case {
    const char* what;
    Size have;
    const char* notice;
    const char* status;
    Keys keys;
    std::vector<std::string> lines;
  } cases[] = {
      {"a game, wide", {80, 24}, "", "", Keys::game,
       {"c:CTRL o:OPTN v:VARS u:^ p:F6 Enter:EXE Esc:ESC F2:save F3:rewind F4:load"}},
      {"a game, two rows", {47, 12}, "", "", Keys::game, {calculator, "F2:save F3:rewind F4:load"}},
      {"a game, one row: the calculator's keys first", {47, 11}, "", "", Keys::game, {calculator}},
      {"a notice over a game's keys", {80, 24}, "Saved", "", Keys::game, {"Saved"}},
      {"a playback, wide", {80, 24}, "", "Paused 1x", Keys::playback,
       {"Paused 1x", "space:pause Left/Right:step +/-:pace Home:start t:take-over q:stop"}},
      {"a playback, three rows", {47, 13}, "", "Paused 2x", Keys::playback,
       {"Paused 2x", "space:pause Left/Right:step +/-:pace Home:start", "t:take-over q:stop"}},
      {"a playback, two rows: its keys do not fit", {47, 12}, "", "Playing 1x", Keys::playback, {"Playing 1x"}},
      {"a playback, one row", {47, 11}, "", "End: t plays on, q stops", Keys::playback, {"End: t plays on, q stops"}},
      {"a notice over a playback's state", {80, 24}, "Your game now", "Paused 1x", Keys::playback,
       {"Your game now", ""}},
      {"no row at all", {23, 10}, "", "Paused 1x", Keys::playback, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(under_frame(c.have, c.notice, c.status, c.keys), c.lines) << c.what;
}

}  // namespace
