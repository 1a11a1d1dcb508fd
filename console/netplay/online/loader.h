// The online module as the program opens it: libmosquitto, GStreamer and
// libnice are loaded only for an online match, from lib/gronak/online.so
// beside the program, so that every other game starts and runs as before.
#pragma once

#include <memory>
#include <string>

#include "console/netplay/online/online.h"

namespace console::net::online {

// The module's two doors, once it is loaded.
struct Module {
  std::unique_ptr<Broker> (*broker)(const BrokerPlace& place, std::size_t max_message, std::string& error);
  std::unique_ptr<WebRtc> (*webrtc)(const IceServers& servers, const std::string* offer, std::string& error);
};

// Loads the module (once; it stays loaded), or returns null with a one-line
// reason: it or a library it needs is missing, or it is from another version.
const Module* load_module(std::string& error);

}  // namespace console::net::online
