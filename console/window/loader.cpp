#include "console/window/loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "console/language/language.h"
#include "console/one_line.h"
#include "console/window/module.h"

#ifndef GRONAK_VERSION
#error "the loader must know the version of the module it loads"
#endif

namespace console::window {
namespace {

// Where the module may be, relative to the program's own folder: installed
// beside bin/ (PREFIX/lib/gronak); in the Debian package, /usr/games beside
// /usr/lib/games; in the build tree, under the program's folder.
constexpr const char* module_places[] = {"../lib/gronak/window.so", "../lib/games/gronak/window.so",
                                         "lib/gronak/window.so"};

std::string cannot(const std::string& why) { return "cannot open a window: " + one_line(why); }

}  // namespace

std::unique_ptr<Frontend> open_window(const Settings& settings, std::string& error) {
  const std::string folder = program_folder();
  // Never a path relative to the current folder, where anyone may put a file.
  if (folder.empty() || folder[0] != '/') {
    error = cannot("the program cannot tell where it is installed (/proc/self/exe)");
    return nullptr;
  }
  std::string found;
  for (const char* place : module_places) {
    const std::string path = folder + place;
    if (::access(path.c_str(), F_OK) == 0) {
      found = path;
      break;
    }
  }
  if (found.empty()) {
    error = cannot("its module is not installed (" + folder + module_places[0] + ")");
    return nullptr;
  }
  // Kept loaded until the program ends: the window's code and its types live
  // in it, and a Closed thrown from it is caught in the game's waits.
  void* handle = ::dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = cannot(why ? why : found);
    return nullptr;
  }
  const auto* version = static_cast<const char*>(::dlsym(handle, module::version_name));
  const auto open = reinterpret_cast<module::Open>(::dlsym(handle, module::open_name));
  if (version == nullptr || open == nullptr) {
    error = cannot(found + " is not the window module");
    return nullptr;
  }
  if (std::strcmp(version, GRONAK_VERSION) != 0) {
    error = cannot(found + " is from version " + version + ", not " + GRONAK_VERSION);
    return nullptr;
  }
  return std::unique_ptr<Frontend>(open(settings, error));
}

}  // namespace console::window
