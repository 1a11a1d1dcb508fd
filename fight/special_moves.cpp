// Special moves: a completed combination throws the victim across the arena
// in a short animation and costs it a multiple of the striker's power.
#include "console/console.h"
#include "fight/fight.h"
#include "fight/game.h"
#include "fight/personnage.h"
#include "fight/tuning.h"

namespace fight {
namespace {

using console::locate;

// Which way a move throws its victim. The player throws the opponent towards
// column 21, the opponent throws the player towards column 1.
struct side {
  personnage& victim;
  int step;  // +1 or -1, the way the victim flies
  int edge;  // the column at the end of that way
  bool player_strikes;

  // A frame's column test: "at most" towards 21, "at least" towards 1.
  bool within(int column, int limit) const {
    return player_strikes ? column <= limit : column >= limit;
  }
};

// A glyph printed at (V + dx, row) or (c + dx, row); a null text ends a list.
struct glyph {
  int dx;
  int row;
  const char* text;
};

void print(const glyph (&glyphs)[3], int column) {
  for (const glyph& g : glyphs)
    if (g.text) locate(column + g.dx, g.row, g.text);
}

const glyph upright[3] = {{0, 4, "*"}, {0, 5, "*"}, {0, 6, "*"}};

void clear_and_redraw(personnage& striker) {
  console::clear_round();
  // The whole drawing step: a player still holding the strike that completed
  // the combination rolls it again here, and may land it once more.
  striker.affKraTK();
}

void pause_short() { console::delay(tempo_hit); }
void pause_long() { console::delay(tempo_KO); }

// Knock-out and air throw: fixed frames, each shown only when its column
// test holds.
struct frame {
  int test_dx;    // V + test_dx is checked against test_limit
  int test_limit;
  bool guards_whole_frame;  // a failed test also skips the clear and redraw
  glyph glyphs[3];
};

struct framed_move {
  const frame* frames;
  int count;
};

constexpr frame knock_out_player[] = {
    {1, 20, false, {{1, 4, "*"}, {1, 5, "*"}, {1, 6, "*"}}},
    {1, 18, false, {{1, 6, "***"}, {}, {}}},
};
constexpr frame knock_out_opponent[] = {
    {-1, 2, false, {{-1, 4, "*"}, {-1, 5, "*"}, {-1, 6, "*"}}},
    {-3, 1, false, {{-3, 6, "***"}, {}, {}}},
};

constexpr frame air_throw_player[] = {
    {1, 21, true, {{1, 3, "*"}, {1, 4, "*"}, {1, 5, "*"}}},
    {1, 19, false, {{1, 4, "***"}, {}, {}}},
    {2, 19, false, {{2, 3, "***"}, {}, {}}},
    {3, 19, false, {{3, 3, "***"}, {}, {}}},
    {4, 19, false, {{4, 4, "***"}, {}, {}}},
    {5, 19, false, {{5, 5, "***"}, {}, {}}},
    {6, 19, false, {{6, 6, "***"}, {}, {}}},
};
constexpr frame air_throw_opponent[] = {
    {-1, 1, true, {{-1, 3, "*"}, {-1, 4, "*"}, {-1, 5, "*"}}},
    {-3, 1, false, {{-3, 4, "***"}, {}, {}}},
    {-4, 1, false, {{-4, 3, "***"}, {}, {}}},
    {-5, 1, false, {{-5, 3, "***"}, {}, {}}},
    {-6, 1, false, {{-6, 4, "***"}, {}, {}}},
    {-7, 1, false, {{-7, 5, "***"}, {}, {}}},
    {-8, 1, false, {{-8, 6, "***"}, {}, {}}},
};

void play_frames(personnage& striker, const side& s, int v, const framed_move& move) {
  for (int i = 0; i < move.count; ++i) {
    const frame& f = move.frames[i];
    const bool shown = s.within(v + f.test_dx, f.test_limit);
    if (shown || !f.guards_whole_frame) {
      clear_and_redraw(striker);
      if (shown) print(f.glyphs, v);
    }
    if (i + 1 < move.count)
      pause_short();
    else
      pause_long();
  }
}

void knock_out(personnage& striker, const side& s, int v) {
  if (s.player_strikes)
    play_frames(striker, s, v, {knock_out_player, 2});
  else
    play_frames(striker, s, v, {knock_out_opponent, 2});
}

void air_throw(personnage& striker, const side& s, int v) {
  if (s.player_strikes)
    play_frames(striker, s, v, {air_throw_player, 7});
  else
    play_frames(striker, s, v, {air_throw_opponent, 7});
}

// Ejection: the victim slides upright, a column a frame, off the edge.
void ejection(personnage& striker, const side& s, int v) {
  clear_and_redraw(striker);
  for (int c = v; s.within(c, s.edge); c += s.step) {
    print(upright, c);
    pause_short();
    clear_and_redraw(striker);
  }
  pause_long();
}

// Whirl: upright, tilted, flat, tilted the other way, a column a frame. The
// flat body is printed from c like any text, so near column 21 it wraps.
constexpr glyph whirl_player[4][3] = {
    {{0, 4, "*"}, {0, 5, "*"}, {0, 6, "*"}},
    {{1, 4, "*"}, {0, 5, "*"}, {-1, 6, "*"}},
    {{0, 5, "***"}, {}, {}},
    {{-1, 4, "*"}, {0, 5, "*"}, {1, 6, "*"}},
};
constexpr glyph whirl_opponent[4][3] = {
    {{0, 4, "*"}, {0, 5, "*"}, {0, 6, "*"}},
    {{-1, 4, "*"}, {0, 5, "*"}, {1, 6, "*"}},
    {{0, 5, "***"}, {}, {}},
    {{1, 4, "*"}, {0, 5, "*"}, {-1, 6, "*"}},
};

void whirl(personnage& striker, const side& s, int v) {
  const glyph(&phases)[4][3] = s.player_strikes ? whirl_player : whirl_opponent;
  int c = v;
  int phase = 0;
  clear_and_redraw(striker);
  while (s.within(c, s.edge - s.step)) {
    print(phases[phase], c);
    c += s.step;
    phase = (phase + 1) % 4;
    pause_short();
    clear_and_redraw(striker);
  }
  clear_and_redraw(striker);
  print(upright, s.edge);
  pause_long();
}

// Where the victim lands: thrown to the edge, or a fixed distance.
struct move {
  int coup_spe;
  int multiplier;  // the "Force" of the help pages
  void (*play)(personnage&, const side&, int);
  bool to_edge;
  int distance;
};

constexpr move moves[] = {
    {7, 2, knock_out, false, 1},
    {10, 3, ejection, true, 0},
    {4, 4, air_throw, false, 6},
    {13, 5, whirl, true, 0},
};

}  // namespace

void personnage::faire_coup_spe() {
  if (type != moi && type != adv) return;
  const side s = type == moi ? side{ennemi, +1, 21, true} : side{mon_perso, -1, 1, false};

  bool played = false;
  for (const move& m : moves) {
    if (m.coup_spe != coup_spe) continue;
    played = true;
    const int v = s.victim.posx;
    m.play(*this, s, v);
    s.victim.posx = m.to_edge ? s.edge : v + m.distance * s.step;
    s.victim.action = inactif;
    s.victim.param = 1;
    s.victim.position = debout;
    s.victim.health -= m.multiplier * puissance;
    coup_spe = 1;
    break;
  }

  // Closing step, on every call: the victim back on the screen, its health
  // shown.
  if (s.player_strikes) {
    if (ennemi.posx > 21) ennemi.posx = 21;
    update_opponent_health();
  } else {
    if (mon_perso.posx < 1) mon_perso.posx = 1;
    update_player_health();
  }
  // Between two players the arena is drawn anew once a move has played: its
  // last stars, and the victim where a redraw showed it before it flew, would
  // otherwise stay beside it until the next tick's blanking.
  if (played && game().opponent_strikes_when_drawn) {
    console::clear_round();
    draw_fighter(*this);
    draw_fighter(s.victim);
  }
}

}  // namespace fight
