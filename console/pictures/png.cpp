#include "console/pictures/png.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/one_line.h"

namespace console {
namespace {

// Largest side of a picture we write: far beyond any screenshot or icon, and
// small enough that a row's size cannot overflow.
constexpr int max_side = 1 << 15;

struct Failure {
  char message[200] = "";
};

void on_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  std::longjmp(png_jmpbuf(png), 1);
}

void on_warning(png_structp, png_const_charp) {}

// The libpng calls, with nothing but plain data in this frame, so that a
// longjmp out of libpng leaves no destructor unrun.
bool encode(std::FILE* file, int width, int height, const std::uint8_t* dark, int scale, png_bytep row,
            Failure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
  if (!png) {
    std::snprintf(failure.message, sizeof failure.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    if (!info) std::snprintf(failure.message, sizeof failure.message, "out of memory");
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  const png_uint_32 out_width = static_cast<png_uint_32>(width * scale);
  const png_uint_32 out_height = static_cast<png_uint_32>(height * scale);
  png_set_IHDR(png, info, out_width, out_height, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Index 0 the glass, index 1 a dark pixel: the picture's own bits.
  png_color palette[2];
  const std::uint32_t rgb[2] = {lcd_light_rgb, lcd_dark_rgb};
  for (int i = 0; i < 2; ++i) {
    palette[i].red = static_cast<png_byte>(rgb[i] >> 16);
    palette[i].green = static_cast<png_byte>(rgb[i] >> 8);
    palette[i].blue = static_cast<png_byte>(rgb[i]);
  }
  png_set_PLTE(png, info, palette, 2);
  png_write_info(png, info);
  const std::size_t row_bytes = (out_width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    std::memset(row, 0, row_bytes);
    for (png_uint_32 x = 0; x < out_width; ++x)
      if (dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x / static_cast<unsigned>(scale)])
        row[x / 8] |= static_cast<png_byte>(0x80 >> (x % 8));
    for (int copy = 0; copy < scale; ++copy) png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(const std::string& path, int width, int height, const std::uint8_t* dark, int scale,
               bool overwrite, std::string& error) {
  const std::string what = "cannot write '" + one_line(path) + "': ";
  if (width <= 0 || height <= 0 || scale <= 0 || width > max_side / scale || height > max_side / scale) {
    error = what + "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " at scale " +
            std::to_string(scale) + " is out of range";
    return false;
  }
  // O_EXCL makes "does it exist?" and "create it" one step. Only a file this
  // call created is removed after a failure: an overwritten one may be
  // anything, a device included.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  const bool created = fd >= 0;
  if (!created && errno == EEXIST && overwrite) fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    error = what + (errno == EEXIST ? std::string("the file already exists") : std::strerror(errno));
    return false;
  }
  const auto remove_created = [&] {
    if (created) ::unlink(path.c_str());
  };
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    error = what + std::strerror(errno);
    ::close(fd);
    remove_created();
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(width * scale + 7) / 8);
  Failure failure;
  const bool encoded = encode(file, width, height, dark, scale, row.data(), failure);
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const int saved_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (encoded && flushed && closed) return true;
  error = what + (!encoded ? std::string(failure.message) : std::strerror(saved_errno ? saved_errno : EIO));
  remove_created();
  return false;
}

bool write_png(const std::string& path, const LcdImage& image, int scale, bool overwrite, std::string& error) {
  return write_png(path, lcd_width, lcd_height, image.pixels.data(), scale, overwrite, error);
}

}  // namespace console
