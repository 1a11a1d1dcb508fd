/*
 * Reads the fight's globals without changing them and builds the trace text line by line, both
 * fighters going through one helper so their lines share a field order.
 */
#include "shell/trace.h"

#include <utility>

#include "fight/fight.h"
#include "fight/personnage.h"
#include "fight/tuning.h"

namespace shell {
namespace {

void put_fighter(std::string& out, const char* name, const fight::personnage& p) {
  out += name;
  // Values are held as int, so a pose prints as its number: posx 8, param 2 starts the line
  // "mon_perso posx 8 param 2".
  const std::pair<const char*, int> fields[] = {
      {"posx", p.posx},       {"param", p.param},   {"coup_spe", p.coup_spe},
      {"health", p.health},   {"lives", p.lives},   {"puissance", p.puissance},
      {"type", p.type},       {"action", p.action}, {"position", p.position},
  };
  for (const auto& [field, value] : fields) {
    out += ' ';
    out += field;
    out += ' ';
    out += std::to_string(value);
  }
  out += '\n';
}

}  // namespace

std::string trace_state() {
  // Built by appending: g++ 12 warns falsely about prepending to a temporary.
  std::string out = "level ";
  out.append(std::to_string(fight::level)).append(" lives ").append(std::to_string(fight::mon_perso.lives));
  out.append(" temp ").append(std::to_string(fight::temp)).append("\n");
  // Outside a versus match this line is absent, so mon_perso's line is the second, otherwise the
  // third.
  if (fight::versus()) {
    out.append("manches ").append(std::to_string(fight::manches[fight::moi])).append(" ");
    out.append(std::to_string(fight::manches[fight::adv])).append("\n");
  }
  put_fighter(out, "mon_perso", fight::mon_perso);
  put_fighter(out, "ennemi", fight::ennemi);
  return out;
}

}  // namespace shell
