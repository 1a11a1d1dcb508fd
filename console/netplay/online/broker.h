// The meeting point's client over libmosquitto (MQTT 3.1.1).
#pragma once

#include "console/netplay/online/online.h"

namespace console::net::online {

// Starts connecting to `place` with a client id of its own; null with a
// one-line reason when libmosquitto refuses at once.
std::unique_ptr<Broker> connect_broker(const BrokerPlace& place, std::size_t max_message, std::string& error);

}  // namespace console::net::online
