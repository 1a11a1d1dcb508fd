#include "console/netplay/online/loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "console/language/language.h"
#include "console/netplay/online/module.h"
#include "console/one_line.h"

#ifndef GRONAK_VERSION
#error "the loader must know the version of the module it loads"
#endif

namespace console::net::online {
namespace {

// As the window's: installed beside bin/, in the Debian package's
// /usr/lib/games, or in the build tree under the program's folder.
constexpr const char* module_places[] = {"../lib/gronak/online.so", "../lib/games/gronak/online.so", "lib/gronak/online.so"};

std::string cannot(const std::string& why) { return "cannot play online: " + one_line(why); }

module::OpenBroker open_broker = nullptr;
module::OpenWebRtc open_webrtc = nullptr;

std::unique_ptr<Broker> broker(const BrokerPlace& place, std::size_t max_message, std::string& error) {
  return std::unique_ptr<Broker>(open_broker(place, max_message, error));
}
std::unique_ptr<WebRtc> webrtc(const IceServers& servers, const std::string* offer, std::string& error) {
  return std::unique_ptr<WebRtc>(open_webrtc(servers, offer, error));
}

}  // namespace

const Module* load_module(std::string& error) {
  static const Module loaded{broker, webrtc};
  if (open_broker && open_webrtc) return &loaded;
  const std::string folder = program_folder();
  // Never a path relative to the current folder, where anyone may put a file.
  if (folder.empty() || folder[0] != '/') {
    error = cannot("the program cannot tell where it is installed (/proc/self/exe)");
    return nullptr;
  }
  std::string found;
  for (const char* place : module_places)
    if (::access((folder + place).c_str(), F_OK) == 0) {
      found = folder + place;
      break;
    }
  if (found.empty()) {
    error = cannot("its module is not installed (" + folder + module_places[0] + ")");
    return nullptr;
  }
  void* handle = ::dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = cannot(why ? why : found);
    return nullptr;
  }
  const auto* version = static_cast<const char*>(::dlsym(handle, module::version_name));
  const auto b = reinterpret_cast<module::OpenBroker>(::dlsym(handle, module::broker_name));
  const auto w = reinterpret_cast<module::OpenWebRtc>(::dlsym(handle, module::webrtc_name));
  if (version == nullptr || b == nullptr || w == nullptr) {
    error = cannot(found + " is not the online module");
    return nullptr;
  }
  if (std::strcmp(version, GRONAK_VERSION) != 0) {
    error = cannot(found + " is from version " + version + ", not " + GRONAK_VERSION);
    return nullptr;
  }
  open_broker = b;
  open_webrtc = w;
  return &loaded;
}

}  // namespace console::net::online
