// PNG pictures: the LCD in its two colours, scaled by whole numbers; and
// --screenshot of a playback. (Never over an existing file unless asked:
// existing_file_test.cpp.)
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/lcd_image.h"
#include "console/pictures/png.h"
#include "console/recording/replay.h"
#include "fight/tuning.h"
#include "shell/shell.h"
#include "shell/trace.h"
#include "tests/lcd_rgb.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::scratch_dir;
using testing_support::slurp;
using testing_support::run_binary;
using testing_support::BinaryRun;

// A PNG as libpng reads it back: its header and its pixels as 0xRRGGBB.
struct Decoded {
  // The zeros double as the failure result: a file that cannot be opened or decoded comes back
  // with no size and no pixels, so the callers' comparisons fail instead of needing an error path.
  int width = 0, height = 0, bit_depth = 0, colour_type = 0, palette_size = 0;
  // Row after row from the top, so pixel (x, y) is at y * width + x.
  std::vector<std::uint32_t> rgb;
};

Decoded decode(const fs::path& path) {
  Decoded d;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return d;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports a failure by jumping back to this point, so it
  // must be set before the first read. A new Decoded is returned, so a half-read picture never
  // reaches a test.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return Decoded{};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  d.width = static_cast<int>(png_get_image_width(png, info));
  d.height = static_cast<int>(png_get_image_height(png, info));
  // Depth and colour type are read before the conversions below are requested, so they describe
  // the file itself and not the expanded rows.
  d.bit_depth = png_get_bit_depth(png, info);
  d.colour_type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  png_get_PLTE(png, info, &palette, &d.palette_size);
  // Expanded to 8-bit RGB for the comparison.
  png_set_palette_to_rgb(png);
  png_set_packing(png);
  // Has to come after the conversions are requested and before the row size is asked for. A
  // 128-pixel row takes 16 bytes in the file at one bit a pixel but 384 once expanded to RGB; a
  // buffer of the first size would overflow.
  png_read_update_info(png, info);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  for (int y = 0; y < d.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    // Three bytes a pixel, red first: 0x12, 0x34, 0x56 become 0x123456.
    for (int x = 0; x < d.width; ++x)
      d.rgb.push_back(std::uint32_t{row[3 * x]} << 16 | std::uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return d;
}

// A picture with something in every corner and an odd-width stripe, so that
// a flip, a shift or a wrong byte order shows.
console::LcdImage pattern() {
  console::LcdImage image;
  // The left and right columns and the bottom row are set, but the top right pixel is cleared: one
  // corner differs from the other three, so a flip either way moves it. The stripes shift by two
  // pixels a row: x = 0, 7, 14 at the top, x = 5, 12, 19 on the next row.
  for (int y = 0; y < console::lcd_height; ++y)
    for (int x = 0; x < console::lcd_width; ++x)
      image.pixels[y * console::lcd_width + x] = (x == 0 || y == 63 || (x + 2 * y) % 7 == 0 || x == 127) &&
                                                 !(x == 127 && y == 0);
  return image;
}

TEST(Png, IsATwoColourPaletteImageOfThePixelsAtEachScale) {
  const fs::path dir = scratch_dir();
  const console::LcdImage image = pattern();
  // At scale 3 an LCD pixel is three bits wide and straddles byte boundaries; at 16 it fills two
  // whole bytes.
  for (int scale : {1, 3, 16}) {
    SCOPED_TRACE(scale);
    const fs::path file = dir / ("shot" + std::to_string(scale) + ".png");
    std::string error;
    ASSERT_TRUE(console::write_png(file, image, scale, false, error)) << error;
    const Decoded d = decode(file);
    EXPECT_EQ(d.width, 128 * scale);
    EXPECT_EQ(d.height, 64 * scale);
    EXPECT_EQ(d.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(d.bit_depth, 1);
    EXPECT_EQ(d.palette_size, 2);
    EXPECT_TRUE(d.rgb == testing_support::lcd_rgb(image, scale)) << "pixels differ";
  }
}

TEST(Png, AnyPictureSizeForIconsAndTheLikes) {
  const fs::path dir = scratch_dir();
  // 3 x 2, dark on the diagonal: rows that end inside a byte.
  const std::uint8_t dark[] = {1, 0, 0, 0, 1, 1};
  std::string error;
  ASSERT_TRUE(console::write_png(dir / "icon.png", 3, 2, dark, 5, false, error)) << error;
  const Decoded d = decode(dir / "icon.png");
  // ASSERT on both sizes, because the loop below indexes 150 pixels that a failed decode would not
  // have.
  ASSERT_EQ(d.width, 15);
  ASSERT_EQ(d.height, 10);
  // Dividing by the scale leads back to the source pixel: (7, 6) gives row 1, column 1, so
  // dark[4], which is set.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 15; ++x)
      EXPECT_EQ(d.rgb[y * 15 + x], dark[(y / 5) * 3 + x / 5] ? testing_support::dark_rgb : testing_support::light_rgb)
          << x << "," << y;
  // A zero width or a zero scale is refused before anything is created, as the check for the file
  // shows.
  EXPECT_FALSE(console::write_png(dir / "none.png", 0, 2, dark, 1, false, error));
  EXPECT_FALSE(console::write_png(dir / "none.png", 3, 2, dark, 0, false, error));
  EXPECT_FALSE(fs::exists(dir / "none.png"));
}

TEST(Png, AFileThatCannotBeWrittenIsOneLineOfErrorAndNoFile) {
  const fs::path dir = scratch_dir();
  std::string error;
  EXPECT_FALSE(console::write_png(dir / "no" / "such" / "dir.png", pattern(), 1, false, error));
  EXPECT_NE(error.find("dir.png"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  // Missing parent directories are not created on the way to the failure.
  EXPECT_FALSE(fs::exists(dir / "no"));
  // A full disk: the write fails, and a file it did not create stays.
  EXPECT_FALSE(console::write_png("/dev/full", pattern(), 1, true, error));
  // error still held the first failure's text, so finding this path in it shows that the second
  // call replaced it.
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  EXPECT_TRUE(fs::exists("/dev/full"));
}

// ------------------------------------------------------- --screenshot

// The last screen of a recording, played in this process.
console::LcdImage last_screen_of(const std::string& recording) {
  std::string error;
  auto events = console::replay::load(recording, error);
  EXPECT_TRUE(events) << error;
  // Several recordings are played one after another in this process, so what an earlier one
  // changed is put back before the next starts.
  fight::restore_program_start();
  console::LcdImage shot;
  std::ostringstream trace;
  // The picture is taken when the player asks for the final state, while the last screen is still
  // on the display. The string it returns is empty because only the picture matters here.
  const auto final_state = [&] {
    shot = console::render_lcd(console::display());
    return std::string();
  };
  // The events are moved out, so they can be played only once; each call loads the recording
  // again.
  console::replay::play_headless(std::move(*events), shell::main, final_state, trace);
  return shot;
}

TEST(Screenshot, WritesTheLastScreenOfAHeadlessPlayback) {
  const fs::path dir = scratch_dir();
  struct Case {
    const char* recording;
    int scale;
  } cases[] = {{"panic.rec", 1}, {"won_bout.rec", 3}, {"menus.rec", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recording);
    const std::string rec = std::string(GRONAK_SOURCE_DIR) + "/tests/replays/" + c.recording;
    const fs::path shot = dir / (std::string(c.recording) + ".png");
    // The built program makes the file in its own process, while the expected screen comes from
    // playing the same recording in this one.
    const BinaryRun r = run_binary({"--replay", rec, "--headless", "--screenshot", shot.string(), "--screenshot-scale",
                              std::to_string(c.scale)},
                             dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const console::LcdImage expected = last_screen_of(rec);
    EXPECT_NE(expected, console::LcdImage{}) << "a blank last screen proves little";
    // A screenshot that could not be decoded has no pixels and so cannot equal the expected ones.
    EXPECT_TRUE(decode(shot).rgb == testing_support::lcd_rgb(expected, c.scale));
  }
}

}  // namespace
