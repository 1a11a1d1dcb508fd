// The page's store: the kept game and the quick save in localStorage, so
// that a reload or a closed tab finds the game where it was. One tab keeps
// the game at a time (the page's claim, web/tabs.js); another plays on
// without keeping and keeps its quick save to itself. Where storage is
// refused (a private window's quota, a browser setting), every write says
// so and the game plays on.
#pragma once

#include <optional>
#include <string>

#include "console/recording/state_store.h"

namespace console::web {

class PageStore : public Store {
 public:
  std::optional<std::string> kept(std::string& error) override;
  bool claim() override;
  bool keep(std::string_view text) override;
  bool keep_more(std::string_view lines) override;
  bool forget() override;
  SetAside set_aside() override;
  bool save_quick(std::string_view text) override;
  std::optional<std::string> quick() override;
  std::string name() const override { return "the kept game"; }
  Refusal refusal() const override { return refusal_; }
  std::string error() const override;
  bool lasting() const override;

 private:
  bool refuse(Refusal why, const char* what);
  bool taken(int refusal, const char* what);
  // The game's writes: this tab's claim first, and never over a kept game
  // that does not play and could not be set aside.
  bool may_write_game();
  Refusal refusal_ = Refusal::none;
  const char* refused_ = "";  // what the last refusal was of
  bool left_in_place_ = false;
  std::optional<std::string> own_quick_;  // without the claim
};

}  // namespace console::web
