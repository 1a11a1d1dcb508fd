#include "console/pictures/gif_file.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/language/catalogue.h"
#include "console/one_line.h"

namespace console::gif {

namespace {

// The signals that end the program on request, and the file that one of them
// must remove first: what the handler reads, set only while they are blocked.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
char unfinished_path[PATH_MAX];
volatile sig_atomic_t unfinished = 0;

void on_ending(int sig) {
  if (unfinished) ::unlink(unfinished_path);
  std::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(sig);
}

// Holds the ending signals off while the file the handler removes changes.
struct SignalsHeld {
  sigset_t old;
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : ending_signals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// The handler's file from now on: `path`, or none.
void mark_unfinished(const std::string* path) {
  if (!path) {
    unfinished = 0;
  } else if (path->size() < sizeof unfinished_path) {
    std::memcpy(unfinished_path, path->c_str(), path->size() + 1);
    unfinished = 1;
  }
}

}  // namespace

void File::remove_unfinished_on_signals() {
  for (const int sig : ending_signals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = on_ending;
    sigemptyset(&sa.sa_mask);
    for (const int other : ending_signals) sigaddset(&sa.sa_mask, other);
    sigaction(sig, &sa, nullptr);
  }
}

struct File::Impl {
  std::string path;
  int fd = -1;
  bool remove_unfinished = false;  // a file this GIF created, or a plain file it overwrote
  int scale = 1;
  GifFileType* gif = nullptr;
  int write_errno = 0;  // why the last write failed
  bool finished = false;
  std::vector<GifPixelType> row;

  ~Impl() {
    if (gif) EGifCloseFile(gif, nullptr);
    if (fd >= 0) ::close(fd);
    const SignalsHeld held;
    if (!finished && remove_unfinished) ::unlink(path.c_str());
    if (remove_unfinished) mark_unfinished(nullptr);
  }

  // giflib's output: the whole block, or a short count once it cannot.
  static int output(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* self = static_cast<Impl*>(gif->UserData);
    int done = 0;
    while (done < length) {
      const ssize_t n = ::write(self->fd, bytes + done, static_cast<std::size_t>(length - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        self->write_errno = n < 0 ? errno : ENOSPC;
        break;
      }
      done += static_cast<int>(n);
    }
    return done;
  }
};

namespace {

std::string cannot(const std::string& path) { return "cannot write '" + one_line(path) + "': "; }

}  // namespace

File::File(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

File::~File() = default;

std::unique_ptr<File> File::create(const std::string& path, int scale, bool overwrite, std::string& error) {
  if (scale < 1 || scale > largest_scale) {
    error = cannot(path) + "a scale of " + std::to_string(scale) + " is out of range";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->scale = scale;
  int open_errno = 0;
  {
    // A signal that ends the program meanwhile finds the file it removes
    // already named.
    const SignalsHeld held;
    // O_EXCL makes "does it exist?" and "create it" one step; it never
    // waits, since what it opens is a new plain file.
    impl->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    open_errno = errno;
    impl->remove_unfinished = impl->fd >= 0;
    if (impl->remove_unfinished) mark_unfinished(&impl->path);
  }
  if (impl->fd < 0 && open_errno == EEXIST && overwrite) {
    // With the signals free: a FIFO's open waits for its reader, and Ctrl-C
    // or a kill must still end that wait. A plain file is emptied with the
    // signals held, named for the handler, so a signal never leaves it cut
    // to nothing.
    impl->fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    open_errno = errno;
    if (impl->fd >= 0) {
      const SignalsHeld held;
      // A device or a pipe given as the file (/dev/stdout) is never removed.
      struct stat st;
      if (::fstat(impl->fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (::ftruncate(impl->fd, 0) != 0) {
          error = cannot(path) + std::strerror(errno);
          return nullptr;
        }
        impl->remove_unfinished = true;
        mark_unfinished(&impl->path);
      }
    }
  }
  if (impl->fd < 0) {
    error = cannot(path) + (open_errno == EEXIST ? std::string("the file already exists (--force overwrites it)")
                                                 : std::strerror(open_errno));
    return nullptr;
  }
  int code = 0;
  impl->gif = EGifOpen(impl.get(), Impl::output, &code);
  if (!impl->gif) {
    error = cannot(path) + GifErrorString(code);
    return nullptr;
  }
  EGifSetGifVersion(impl->gif, true);  // 89a, for the frames' delays
  // Index 0 the glass, index 1 a dark pixel, as the LCD image has them.
  GifColorType colours[2];
  const std::uint32_t rgb[2] = {lcd_light_rgb, lcd_dark_rgb};
  for (int i = 0; i < 2; ++i)
    colours[i] = {static_cast<GifByteType>(rgb[i] >> 16), static_cast<GifByteType>(rgb[i] >> 8),
                  static_cast<GifByteType>(rgb[i])};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  const int written = map ? EGifPutScreenDesc(impl->gif, lcd_width * scale, lcd_height * scale, 1, 0, map) : GIF_ERROR;
  GifFreeMapObject(map);
  auto file = std::unique_ptr<File>(new File(std::move(impl)));
  if (written == GIF_ERROR) {
    error = file->impl_->write_errno ? cannot(path) + std::strerror(file->impl_->write_errno)
                                     : cannot(path) + GifErrorString(file->impl_->gif->Error);
    return nullptr;
  }
  return file;
}

std::unique_ptr<File> File::create_numbered(int scale, std::string& name, std::string& error) {
  constexpr int first = 1, last = 9999;
  for (int n = first; n <= last; ++n) {
    char candidate[32];
    std::snprintf(candidate, sizeof candidate, "gronak-%04d.gif", n);
    struct stat st;
    if (::lstat(candidate, &st) == 0) continue;
    auto file = create(candidate, scale, false, error);
    if (file) {
      name = candidate;
      return file;
    }
    // Taken between the look and the creation: the next number.
    if (::lstat(candidate, &st) != 0) return nullptr;
  }
  error = tr(M_("plus de nom libre de gronak-0001.gif a gronak-9999.gif"));
  return nullptr;
}

bool File::add(const Frame& frame) {
  Impl& f = *impl_;
  if (!error_.empty()) return false;
  const int s = f.scale;
  const Rect& a = frame.area;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // the next frame draws over this one
  control.UserInputFlag = false;
  control.DelayTime = frame.delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  bool ok = EGifPutExtension(f.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR &&
            EGifPutImageDesc(f.gif, a.x * s, a.y * s, a.width * s, a.height * s, false, nullptr) != GIF_ERROR;
  f.row.resize(static_cast<std::size_t>(a.width * s));
  for (int y = a.y; ok && y < a.y + a.height; ++y) {
    const std::uint8_t* dark = &frame.image.pixels[static_cast<std::size_t>(y * lcd_width + a.x)];
    for (int x = 0; x < a.width * s; ++x) f.row[static_cast<std::size_t>(x)] = dark[x / s];
    for (int copy = 0; ok && copy < s; ++copy) ok = EGifPutLine(f.gif, f.row.data(), a.width * s) != GIF_ERROR;
  }
  if (!ok)
    error_ = cannot(f.path) + (f.write_errno ? std::strerror(f.write_errno) : GifErrorString(f.gif->Error));
  return ok;
}

bool File::finish() {
  Impl& f = *impl_;
  if (!error_.empty()) return false;
  int code = 0;
  const int closed = EGifCloseFile(f.gif, &code);
  f.gif = nullptr;
  if (closed == GIF_ERROR) {
    error_ = cannot(f.path) + (f.write_errno ? std::strerror(f.write_errno) : GifErrorString(code));
    return false;
  }
  const int fd = f.fd;
  f.fd = -1;
  if (::close(fd) != 0) {
    error_ = cannot(f.path) + std::strerror(errno);
    return false;
  }
  const SignalsHeld held;
  f.finished = true;
  if (f.remove_unfinished) mark_unfinished(nullptr);
  return true;
}

}  // namespace console::gif
