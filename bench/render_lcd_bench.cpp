// One display to the 128 x 64 LCD image: the text screen through the font,
// and a picture from the frame buffer's byte order.
#include <benchmark/benchmark.h>

#include "console/lcd_image.h"
#include "shell/qevmovie/qevmovie.h"

namespace {

console::Display menu_screen() {
  console::Display d;
  for (const char* row : {"////// GRONAK ///////", "******* v1.0 ********", "* \xdb Fight !         X",
                          "*   Aide            |", "*   Credits         |", "*   Quitter         X",
                          "*********************"})
    for (const char* c = row; *c; ++c) d.text.put(static_cast<unsigned char>(*c));
  return d;
}

void BM_RenderText(benchmark::State& state) {
  const console::Display d = menu_screen();
  for (auto _ : state) benchmark::DoNotOptimize(console::render_lcd(d));
}
BENCHMARK(BM_RenderText);

void BM_RenderPicture(benchmark::State& state) {
  console::Display d;
  d.lcd.copy_from(shell::qevstudios);
  d.showing_bitmap = true;
  for (auto _ : state) benchmark::DoNotOptimize(console::render_lcd(d));
}
BENCHMARK(BM_RenderPicture);

}  // namespace

BENCHMARK_MAIN();
