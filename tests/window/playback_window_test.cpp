// A playback in the window: what it is doing stays in the title for as long
// as it lasts, a passing notice gives way to it again, and the key strip
// names the playback's keys instead of the game's, at the same height.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/window/window.h"
#include "tests/catalogues.h"
#include "tests/window/dummy_window.h"

namespace {

using PlaybackWindow = testing_support::DummyWindow;

void press(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  SDL_PushEvent(&e);
}

console::PlaybackState paused() {
  console::PlaybackState s;
  s.active = s.paused = true;
  s.text = "Pause 1x";
  return s;
}

TEST_F(PlaybackWindow, ItsStateStaysInTheTitleANoticeComesAndGoesOverIt) {
  open();
  window->playback_state(paused());
  EXPECT_EQ(window->title(), "GRONAK - Pause 1x");
  window->notice("Sauvegarde faite");
  EXPECT_EQ(window->title(), "GRONAK - Sauvegarde faite");
  // A notice lasts three seconds; the state is back after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  window->key_waiting();
  EXPECT_EQ(window->title(), "GRONAK - Pause 1x");
  window->playback_state({});
  EXPECT_EQ(window->title(), "GRONAK - F1 : les touches");
}

TEST_F(PlaybackWindow, TheStripNamesThePlaybacksKeysAtTheGamesHeight) {
  // In each language, the shorter of the two strips is padded to the other's rows.
  const struct {
    const char* language;
    std::vector<std::string> playback;
  } cases[] = {
      {"fr",
       {"espace:pause", "Gauche/Droite:pas", "+/-:vitesse", "Origine:debut", "t:reprendre q:sortir", "F1:touches",
        "F9:GIF-de-30s", "Maj+F9:GIF-du-tout", "F11:plein-ecran", "F12:capture"}},
      {"en",
       {"space:pause", "Left/Right:step", "+/-:pace Home:start", "t:take-over q:stop", "F1:keys F9:GIF-of-30s",
        "Shift+F9:GIF-of-all", "F11:full", "F12:screenshot", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const testing_support::InLanguage in_language(c.language);
    open();
    press(SDLK_F1);
    window->key_waiting();
    const std::vector<std::string> game = window->strip_text();
    EXPECT_EQ(game.front(), "c:CTRL o:OPTN v:VARS");
    int w = 0, h = 0, playback_h = 0;
    const console::Display screen;
    const std::vector<std::uint32_t> game_pixels = window->draw_and_read(screen, w, h);

    window->playback_state(paused());
    EXPECT_EQ(window->strip_text(), c.playback);
    EXPECT_EQ(game.size(), c.playback.size());
    EXPECT_FALSE(window->draw_and_read(screen, w, playback_h) == game_pixels);
    EXPECT_EQ(playback_h, h);

    window->playback_state({});
    EXPECT_EQ(window->strip_text(), game);
    EXPECT_TRUE(window->draw_and_read(screen, w, h) == game_pixels);
    window.reset();
  }
}

}  // namespace
