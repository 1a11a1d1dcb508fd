// Drawing a fighter in its pose, and the player's strike, which is resolved
// whenever the player's fighter is drawn in a strike pose.
#include "console/console.h"
#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/sides.h"
#include "fight/tuning.h"

namespace fight {
namespace {

// One text of a glyph: its column relative to posx and, for the opponent's
// high kick, a character written by its code just before the text.
struct Piece {
  int dx;
  const char* text;
  int code_before = 0;
  int code_dx = 0;
};

// Rows 4, 5 and 6 of a fighter, one line per pose from debout to hit.
using Glyph = Piece[3];

const Glyph player_glyphs[6] = {
    {{0, "O"}, {0, ")"}, {0, "M"}},    // debout
    {{0, "O"}, {0, ")_"}, {0, "I"}},   // pied
    {{0, "O_"}, {0, ")"}, {0, "M"}},   // poing
    {{0, ",O"}, {0, ")"}, {0, "M"}},   // tete
    {{0, "O"}, {0, ")/"}, {0, "I"}},   // pied_tete
    {{0, "*"}, {0, "*"}, {0, "*"}},    // hit
};

// The opponent faces left: its reaching strikes start one column before it.
const Glyph opponent_glyphs[6] = {
    {{0, "0"}, {0, "["}, {0, "M"}},              // debout
    {{0, "0"}, {-1, "_["}, {0, "I"}},            // pied
    {{-1, "_0"}, {0, "["}, {0, "M"}},            // poing
    {{-1, "0,"}, {0, "["}, {0, "M"}},            // tete
    {{0, "0"}, {0, "[", 92, -1}, {0, "I"}},      // pied_tete: a backslash, then "["
    {{0, "*"}, {0, "*"}, {0, "*"}},              // hit
};

void draw(const Glyph& glyph, int posx) {
  for (int row = 0; row < 3; ++row) {
    const Piece& p = glyph[row];
    if (p.code_before) {
      console::gotoxy(posx + p.code_dx, 4 + row);
      console::putch(p.code_before);
    }
    console::locate(posx + p.dx, 4 + row, p.text);
  }
}

bool is_drawable(type_position pose) { return pose >= debout && pose <= hit; }

}  // namespace

void draw_fighter(const personnage& fighter) {
  if (fighter.type != moi && fighter.type != adv) return;
  // Nothing is erased first: blanking the arena is the caller's business.
  if (is_drawable(fighter.position))
    draw(fighter.type == moi ? player_glyphs[fighter.position] : opponent_glyphs[fighter.position], fighter.posx);
}

void resolve_strike(personnage& striker) {
  if (striker.type != moi && striker.type != adv) return;
  if (!strikes_when_drawn(striker) || striker.position == debout || striker.position == hit) return;

  // A player's strike against the fighter it faces: one roll on every run.
  const Side side = side_of(striker);
  personnage& other = side.other;
  const int r = console::random(100) + 1;
  if (r < coeff_touche && side.reach() <= 2) {
    striker.scan_coup_spe();
    other.position = hit;
    other.coup_spe = 1;
    other.affKraTK();
    console::delay(tempo_hit);
    other.health -= striker.puissance;
    side.show_other_health();
    other.position = debout;
    other.affKraTK();
    striker.position = debout;
  }
  // Measured again: a special move may have thrown the other fighter away.
  if (side.reach() >= 3) {
    console::delay(tempo_hit);
    striker.position = debout;
  }
}

void personnage::affKraTK() {
  draw_fighter(*this);
  resolve_strike(*this);
}

}  // namespace fight
