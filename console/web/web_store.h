// The page's store: the kept game and the quick save in localStorage, so
// that a reload or a closed tab finds the game where it was. Where storage
// is refused (a private window's quota, a browser setting), nothing is kept
// and the game plays on.
#pragma once

#include "console/state_store.h"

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
  std::string error() const override { return refusal_ == Refusal::none ? "" : "the page's storage refused a write"; }

 private:
  bool taken(int result);
  Refusal refusal_ = Refusal::none;
};

}  // namespace console::web
