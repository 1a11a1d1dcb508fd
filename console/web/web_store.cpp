#include "console/web/web_store.h"

#include <emscripten.h>

#include <cstdlib>
#include <iterator>

#include "console/language/catalogue.h"
#include "console/recording/replay.h"

// The page's side lives in web/store.js and web/tabs.js, through
// Module.page.store*.
EM_JS(double, js_store_size, (const char* key), { return Module.page.storeSize(UTF8ToString(key)); });
EM_JS(char*, js_store_get, (const char* key), {
  const text = Module.page.storeGet(UTF8ToString(key));
  if (text === null) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const at = _malloc(size);
  stringToUTF8(text, at, size);
  return at;
});
// Each returns why the write was not taken (0: it was), as Refusal counts.
EM_JS(int, js_store_set, (const char* key, const char* text, int append), {
  return Module.page.storeSet(UTF8ToString(key), UTF8ToString(text), append !== 0);
});
EM_JS(int, js_store_remove, (const char* key), { return Module.page.storeRemove(UTF8ToString(key)); });
// "1\twhere" once moved, "0\twhy" where it is left as it was.
EM_ASYNC_JS(char*, js_store_set_aside, (const char* key), {
  const { where, why } = await Module.page.storeSetAside(UTF8ToString(key));
  const text = where !== undefined ? '1\t' + where : '0\t' + why;
  const size = lengthBytesUTF8(text) + 1;
  const at = _malloc(size);
  stringToUTF8(text, at, size);
  return at;
});
EM_JS(int, js_store_holding, (), { return Module.page.storeHolding() ? 1 : 0; });
EM_JS(int, js_store_usable, (), { return Module.page.storeUsable() ? 1 : 0; });

namespace console::web {
namespace {

constexpr const char* game_key = "gronak.game";
constexpr const char* quick_key = "gronak.quicksave";
constexpr const char* game_name = "the kept game";
constexpr const char* quick_name = "the quick save";

// Why a write was not taken, by the number web/store.js gives (its
// Refusal), and what that says after the name of what was not written.
struct PageRefusal {
  Refusal refusal;
  const char* says;
};
constexpr PageRefusal page_refusals[] = {
    {Refusal::none, ""},
    {Refusal::no_room, "the page's storage is full"},
    {Refusal::not_allowed, "the browser does not let the page keep it"},
    {Refusal::elsewhere, "another tab keeps it"},
    {Refusal::failed, "the page's storage did not take it"},
};

const char* says(Refusal r) {
  for (const PageRefusal& p : page_refusals)
    if (p.refusal == r) return p.says;
  return "";
}

std::string take(char* text) {
  std::string out(text);
  std::free(text);
  return out;
}

// A value within the limit of a recording, or nothing; one past it is not
// even copied into the game's memory (a 5 MB value would fill it).
std::optional<std::string> get(const char* key, const std::string& name, std::string& error) {
  const double size = js_store_size(key);
  if (size < 0) return std::nullopt;
  if (size <= static_cast<double>(replay::max_recording_bytes)) {
    if (char* text = js_store_get(key)) {
      std::string out = take(text);
      if (out.size() <= replay::max_recording_bytes) return out;
    }
  }
  error = replay::too_large(name);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PageStore::kept(std::string& error) { return get(game_key, name(), error); }

bool PageStore::claim() { return js_store_holding() != 0; }

bool PageStore::refuse(Refusal why, const char* what) {
  refusal_ = why;
  refused_ = what;
  return false;
}

bool PageStore::taken(int refusal, const char* what) {
  if (refusal == 0) return true;
  const bool known = refusal > 0 && refusal < static_cast<int>(std::size(page_refusals));
  return refuse(known ? page_refusals[refusal].refusal : Refusal::failed, what);
}

bool PageStore::may_write_game() {
  if (!claim()) return refuse(Refusal::elsewhere, game_name);
  if (left_in_place_) return refuse(Refusal::failed, game_name);
  return true;
}

bool PageStore::keep(std::string_view text) {
  return may_write_game() && taken(js_store_set(game_key, std::string(text).c_str(), 0), game_name);
}

bool PageStore::keep_more(std::string_view lines) {
  return may_write_game() && taken(js_store_set(game_key, std::string(lines).c_str(), 1), game_name);
}

bool PageStore::forget() { return may_write_game() && taken(js_store_remove(game_key), game_name); }

SetAside PageStore::set_aside() {
  // Said to the player, on the page's message line.
  if (!claim()) return {false, {}, tr(M_("un autre onglet garde la partie"))};
  const std::string answer = take(js_store_set_aside(game_key));
  const std::string said = answer.substr(2);
  if (answer[0] == '1') return {true, said, {}};
  // Left as it is, and never written over for the rest of this visit.
  left_in_place_ = true;
  return {false, {}, said};
}

bool PageStore::save_quick(std::string_view text) {
  if (!claim()) {
    own_quick_ = std::string(text);
    return true;
  }
  return taken(js_store_set(quick_key, std::string(text).c_str(), 0), quick_name);
}

std::optional<std::string> PageStore::quick() {
  if (own_quick_ && !claim()) return own_quick_;
  std::string error;
  return get(quick_key, quick_name, error);
}

std::string PageStore::error() const {
  if (refusal_ == Refusal::none) return lasting() ? "" : std::string(game_name) + ": " + says(Refusal::not_allowed);
  return std::string(refused_) + ": " + says(refusal_);
}

bool PageStore::lasting() const { return js_store_usable() != 0; }

}  // namespace console::web
