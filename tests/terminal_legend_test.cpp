// The lines under the terminal's frame: in a game the calculator's keys and,
// where there is room, the session's F2, F3 and F4; in a playback what it is
// doing, for as long as it lasts, then its own keys where they fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keymap.h"
#include "console/terminal/terminal_render.h"

namespace {

using namespace console::term;

// The lines under the frame, top to bottom.
std::vector<std::string> under_frame(Size have, std::string_view notice, std::string_view status, Keys keys,
                                     int players = 1) {
  std::vector<std::string> lines;
  for (const Piece& p : window_pieces(console::Display{}, true, have, notice, status, keys, players))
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
       {"c:CTRL o:OPTN v:VARS u:^ p:F6 Enter:EXE Esc:ESC F2:sauver F3:revenir F4:charger"}},
      {"a game, two rows", {47, 12}, "", "", Keys::game, {calculator, "F2:sauver F3:revenir F4:charger"}},
      {"a game, one row: the calculator's keys first", {47, 11}, "", "", Keys::game, {calculator}},
      {"a notice over a game's keys", {80, 24}, "Sauvegarde faite", "", Keys::game, {"Sauvegarde faite"}},
      {"a playback, wide", {80, 24}, "", "Pause 1x", Keys::playback,
       {"Pause 1x", "espace:pause Gauche/Droite:pas +/-:vitesse Origine:debut t:reprendre q:sortir"}},
      {"a playback, three rows", {47, 13}, "", "Pause 2x", Keys::playback,
       {"Pause 2x", "espace:pause Gauche/Droite:pas +/-:vitesse", "Origine:debut t:reprendre q:sortir"}},
      {"a playback, two rows: its keys do not fit", {47, 12}, "", "Lecture 1x", Keys::playback, {"Lecture 1x"}},
      {"a playback, one row", {47, 11}, "", "Fin : t pour jouer, q pour sortir", Keys::playback,
       {"Fin : t pour jouer, q pour sortir"}},
      {"a notice over a playback's state", {80, 24}, "A toi de jouer", "Pause 1x", Keys::playback,
       {"A toi de jouer", ""}},
      {"no row at all", {23, 10}, "", "Pause 1x", Keys::playback, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(under_frame(c.have, c.notice, c.status, c.keys), c.lines) << c.what;
}

// A versus match in a terminal of 12 rows showed neither legend nor notice,
// its three lines of keys having no room: the notice has its row, and the
// players' own keys theirs where they fit.
TEST(TerminalLegend, AVersusMatchInFewRowsShowsItsNoticesAndThePlayersKeysWhereTheyFit) {
  const std::string p1 = "P1=O s/f:<-/-> r:CTRL t:OPTN d:VARS e:^", p2 = "P2=0 j/l/arrows:<-/-> i:CTRL o:OPTN k:VARS u:^";
  struct Case {
    const char* what;
    Size have;
    const char* notice;
    std::vector<std::string> lines;
  } cases[] = {
      {"three rows", {80, 13}, "", {p1, p2, "p:F6 Enter:EXE Esc:ESC F2:sauver F3:revenir F4:charger"}},
      {"two rows: the players' lines", {80, 12}, "", {p1, p2}},
      {"two rows, a notice", {80, 12}, "Sauvegarde faite", {"Sauvegarde faite", ""}},
      {"two narrow rows: a row kept for the notices", {40, 12}, "", {""}},
      {"two narrow rows, a notice", {40, 12}, "Sauvegarde faite", {"Sauvegarde faite"}},
      {"one row, a notice", {80, 11}, "Rien a rembobiner", {"Rien a rembobiner"}},
      {"no row at all", {80, 10}, "Sauvegarde faite", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(under_frame(c.have, c.notice, "", Keys::game, 2), c.lines) << c.what;
}

}  // namespace
