// What the online module and the program that loads it agree on: the names
// it exports and their types (as console/window/module.h for the window).
#pragma once

#include <string>

#include "console/netplay/online/online.h"

#define GRONAK_EXPORT __attribute__((visibility("default")))

extern "C" {
GRONAK_EXPORT console::net::online::Broker* gronak_online_broker(const console::net::online::BrokerPlace& place,
                                                                 std::size_t max_message, std::string& error);
// `offer` null: this side offers.
GRONAK_EXPORT console::net::online::WebRtc* gronak_online_webrtc(const console::net::online::IceServers& servers,
                                                                 const std::string* offer, std::string& error);
GRONAK_EXPORT extern const char gronak_online_version[];
}

namespace console::net::online::module {

inline constexpr const char* broker_name = "gronak_online_broker";
inline constexpr const char* webrtc_name = "gronak_online_webrtc";
inline constexpr const char* version_name = "gronak_online_version";
using OpenBroker = decltype(&gronak_online_broker);
using OpenWebRtc = decltype(&gronak_online_webrtc);

}  // namespace console::net::online::module
