// The native WebRTC transport: GStreamer's webrtcbin, whose ICE agent is
// libnice, with the page's two data channels.
#pragma once

#include "console/netplay/online/online.h"

namespace console::net::online {

// The offerer makes its offer at once; the answerer takes `offer` (an SDP
// as the other side gave it) and makes its answer. Null with a one-line
// reason when GStreamer or its webrtcbin is missing, or the offer does not
// read.
std::unique_ptr<WebRtc> open_webrtc(const IceServers& servers, const std::string* offer, std::string& error);

}  // namespace console::net::online
