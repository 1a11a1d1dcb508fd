// The online module's entry points.
#include "console/netplay/online/module.h"

#include "console/netplay/online/broker.h"
#include "console/netplay/online/webrtc.h"

#ifndef GRONAK_VERSION
#error "the module must know the version it is built for"
#endif

extern "C" {

console::net::online::Broker* gronak_online_broker(const console::net::online::BrokerPlace& place, std::size_t max_message,
                                                   std::string& error) {
  return console::net::online::connect_broker(place, max_message, error).release();
}

console::net::online::WebRtc* gronak_online_webrtc(const console::net::online::IceServers& servers, const std::string* offer,
                                                   std::string& error) {
  return console::net::online::open_webrtc(servers, offer, error).release();
}

const char gronak_online_version[] = GRONAK_VERSION;
}
