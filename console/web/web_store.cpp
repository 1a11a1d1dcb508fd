#include "console/web/web_store.h"

#include <emscripten.h>

#include <cstdlib>

#include "console/replay.h"

// The page's side lives in web/page.js (Module.page.store*).
EM_JS(char*, js_store_get, (const char* key), {
  const text = Module.page.storeGet(UTF8ToString(key));
  if (text === null) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const at = _malloc(size);
  stringToUTF8(text, at, size);
  return at;
});
EM_JS(int, js_store_set, (const char* key, const char* text, int append), {
  return Module.page.storeSet(UTF8ToString(key), UTF8ToString(text), append !== 0);
});
EM_JS(void, js_store_move, (const char* from, const char* to), {
  Module.page.storeMove(UTF8ToString(from), to ? UTF8ToString(to) : null);
});

namespace console::web {
namespace {

constexpr const char* game_key = "gronak.game";
constexpr const char* bad_key = "gronak.game.bad";
constexpr const char* quick_key = "gronak.quicksave";

std::optional<std::string> get(const char* key, std::string& error) {
  char* text = js_store_get(key);
  if (!text) return std::nullopt;
  std::string out(text);
  std::free(text);
  if (out.size() > replay::max_recording_bytes) {
    error = replay::too_large(key);
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::string> PageStore::kept(std::string& error) { return get(game_key, error); }

// No claim between tabs yet: every tab keeps, as before.
bool PageStore::claim() { return true; }

bool PageStore::taken(int result) {
  refusal_ = result != 0 ? Refusal::none : Refusal::failed;
  return result != 0;
}

bool PageStore::keep(std::string_view text) { return taken(js_store_set(game_key, std::string(text).c_str(), 0)); }

bool PageStore::keep_more(std::string_view lines) {
  return taken(js_store_set(game_key, std::string(lines).c_str(), 1));
}

bool PageStore::forget() {
  js_store_move(game_key, nullptr);
  return true;
}

SetAside PageStore::set_aside() {
  js_store_move(game_key, bad_key);
  return {true, bad_key, {}};
}

bool PageStore::save_quick(std::string_view text) { return taken(js_store_set(quick_key, std::string(text).c_str(), 0)); }

std::optional<std::string> PageStore::quick() {
  std::string error;
  return get(quick_key, error);
}

}  // namespace console::web
