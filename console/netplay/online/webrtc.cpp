#include "console/netplay/online/webrtc.h"

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <deque>
#include <string_view>
#include <mutex>

namespace console::net::online {
namespace {

// What a data channel's packet costs the line beyond its payload: SCTP's
// common header and DATA chunk (12 + 16), a DTLS record's header and AEAD
// nonce and tag (13 + 8 + 16), UDP and IPv4 (8 + 20). A guess at the
// headers, never at the payload.
constexpr std::uint64_t overhead = 12 + 16 + 13 + 8 + 16 + 8 + 20;

class Gst final : public WebRtc {
 public:
  ~Gst() override {
    for (GstWebRTCDataChannel* c : {inputs_, control_})
      if (c) {
        g_signal_handlers_disconnect_by_data(c, this);
        g_object_unref(c);
      }
    if (webrtc_) g_signal_handlers_disconnect_by_data(webrtc_, this);
    if (pipeline_) {
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      gst_object_unref(pipeline_);
    }
  }

  bool start(const IceServers& servers, const std::string* offer, std::string& error) {
    pipeline_ = gst_pipeline_new("gronak");
    webrtc_ = gst_element_factory_make("webrtcbin", "webrtc");
    if (!pipeline_ || !webrtc_) {
      error = "GStreamer has no webrtcbin (install gstreamer1.0-plugins-bad and gstreamer1.0-nice)";
      return false;
    }
    gst_bin_add(GST_BIN(pipeline_), webrtc_);
    g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    if (!servers.stun.empty()) g_object_set(webrtc_, "stun-server", servers.stun.c_str(), nullptr);
    if (!servers.turn.empty()) g_object_set(webrtc_, "turn-server", servers.turn.c_str(), nullptr);
    // UDP only: a data channel over ICE-TCP doubles the pairs to check, for
    // routers that pass UDP anyway.
    {
      GstWebRTCICE* agent = nullptr;
      g_object_get(webrtc_, "ice-agent", &agent, nullptr);
      if (agent) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "ice-tcp")) g_object_set(agent, "ice-tcp", FALSE, nullptr);
        // No UPnP: asking the router for a port holds the gathering back by
        // two seconds where no router answers, and without trickle the
        // answerer's checks, which start at once, have failed by the time
        // its answer reaches the offerer: behind two symmetric NATs, the
        // relayed pair that would have worked is then never tried again.
        // STUN and TURN do the work UPnP would.
        GObject* nice = nullptr;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "agent")) g_object_get(agent, "agent", &nice, nullptr);
        if (nice) {
          if (g_object_class_find_property(G_OBJECT_GET_CLASS(nice), "upnp")) g_object_set(nice, "upnp", FALSE, nullptr);
          g_object_unref(nice);
        }
        gst_object_unref(agent);
      }
    }
    if (servers.relay_only) g_object_set(webrtc_, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY, nullptr);
    g_signal_connect(webrtc_, "notify::ice-gathering-state", G_CALLBACK(+[](GstElement*, GParamSpec*, Gst* self) { self->on_gathering(); }), this);
    g_signal_connect(webrtc_, "notify::connection-state", G_CALLBACK(+[](GstElement*, GParamSpec*, Gst* self) { self->on_connection(); }), this);
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      error = "GStreamer's webrtcbin does not start";
      return false;
    }
    offerer_ = offer == nullptr;
    // The page's channels, agreed on both sides rather than announced; an
    // answerer makes them before it takes the offer, when webrtcbin still
    // allows any id.
    inputs_ = channel("inputs", 0, false);
    control_ = channel("control", 1, true);
    if (!inputs_ || !control_) {
      error = "webrtcbin makes no data channel";
      return false;
    }
    if (!offerer_) {
      GstWebRTCSessionDescription* remote = read_description(*offer, GST_WEBRTC_SDP_TYPE_OFFER);
      if (!remote) {
        error = "the other side's offer does not read";
        return false;
      }
      set_remote(remote);
    }
    // Not on-negotiation-needed, which fires twice, the first time before
    // the channels are there.
    GstPromise* promise = gst_promise_new_with_change_func(+[](GstPromise* p, gpointer self) { static_cast<Gst*>(self)->on_description(p); }, this, nullptr);
    g_signal_emit_by_name(webrtc_, offerer_ ? "create-offer" : "create-answer", nullptr, promise);
    return true;
  }

  Phase phase() override {
    std::lock_guard lock(mutex_);
    return phase_;
  }
  std::string description() override {
    std::lock_guard lock(mutex_);
    return description_;
  }
  std::string failure() override {
    std::lock_guard lock(mutex_);
    return failure_;
  }
  bool take_answer(const std::string& sdp) override {
    if (!offerer_ || answered_) return false;
    GstWebRTCSessionDescription* remote = read_description(sdp, GST_WEBRTC_SDP_TYPE_ANSWER);
    if (!remote) return false;
    answered_ = true;
    set_remote(remote);
    return true;
  }
  // Whether the pair ICE chose has a relayed candidate at either end, asked
  // of the ICE agent for the data channels' stream (webrtcbin's statistics
  // name no candidates where there are only data channels).
  bool relayed() const override {
    GstWebRTCSCTPTransport* sctp = nullptr;
    g_object_get(webrtc_, "sctp-transport", &sctp, nullptr);
    if (!sctp) return false;
    GstWebRTCDTLSTransport* dtls = nullptr;
    g_object_get(sctp, "transport", &dtls, nullptr);
    GstWebRTCICETransport* transport = nullptr;
    if (dtls) g_object_get(dtls, "transport", &transport, nullptr);
    GstWebRTCICE* agent = nullptr;
    g_object_get(webrtc_, "ice-agent", &agent, nullptr);
    bool relay = false;
    GstWebRTCICEStream* stream = nullptr;
    if (transport && g_object_class_find_property(G_OBJECT_GET_CLASS(transport), "stream"))
      g_object_get(transport, "stream", &stream, nullptr);
    if (agent && stream) {
      GstWebRTCICECandidateStats* local = nullptr;
      GstWebRTCICECandidateStats* remote = nullptr;
      if (gst_webrtc_ice_get_selected_pair(agent, stream, &local, &remote)) {
        for (const GstWebRTCICECandidateStats* c : {local, remote})
          if (c && c->type && std::string_view(c->type) == "relay") relay = true;
      }
      if (local) gst_webrtc_ice_candidate_stats_free(local);
      if (remote) gst_webrtc_ice_candidate_stats_free(remote);
    }
    if (stream) gst_object_unref(stream);
    if (agent) gst_object_unref(agent);
    if (transport) gst_object_unref(transport);
    if (dtls) gst_object_unref(dtls);
    gst_object_unref(sctp);
    return relay;
  }

  State state() override {
    std::lock_guard lock(mutex_);
    if (closed_) return State::closed;
    return open_count_ == 2 ? State::open : State::connecting;
  }
  void send(std::span<const std::uint8_t> packet, Delivery delivery) override {
    if (packet.size() > max_packet || state() != State::open) return;
    GBytes* bytes = g_bytes_new(packet.data(), packet.size());
    g_signal_emit_by_name(delivery == Delivery::reliable ? control_ : inputs_, "send-data", bytes);
    g_bytes_unref(bytes);
    std::lock_guard lock(mutex_);
    sent_ += packet.size() + overhead;
  }
  bool receive(std::vector<std::uint8_t>& packet) override {
    std::lock_guard lock(mutex_);
    if (inbox_.empty()) return false;
    packet = std::move(inbox_.front());
    inbox_.pop_front();
    return true;
  }
  void hang_up() override {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  std::uint64_t bytes_sent() const override {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::uint64_t bytes_received() const override {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  GstWebRTCDataChannel* channel(const char* label, int id, bool reliable) {
    GstStructure* options = reliable ? gst_structure_new("application/data-channel", "negotiated", G_TYPE_BOOLEAN, TRUE, "id", G_TYPE_INT, id,
                                                         "ordered", G_TYPE_BOOLEAN, TRUE, nullptr)
                                     : gst_structure_new("application/data-channel", "negotiated", G_TYPE_BOOLEAN, TRUE, "id", G_TYPE_INT, id,
                                                         "ordered", G_TYPE_BOOLEAN, FALSE, "max-retransmits", G_TYPE_INT, 0, nullptr);
    GstWebRTCDataChannel* c = nullptr;
    g_signal_emit_by_name(webrtc_, "create-data-channel", label, options, &c);
    gst_structure_free(options);
    if (!c) return nullptr;
    g_signal_connect(c, "on-open", G_CALLBACK(+[](GstWebRTCDataChannel*, Gst* self) { self->on_open(); }), this);
    g_signal_connect(c, "on-close", G_CALLBACK(+[](GstWebRTCDataChannel*, Gst* self) { self->on_close(); }), this);
    g_signal_connect(c, "on-error", G_CALLBACK(+[](GstWebRTCDataChannel*, GError*, Gst* self) { self->on_close(); }), this);
    g_signal_connect(c, "on-message-data", G_CALLBACK(+[](GstWebRTCDataChannel*, GBytes* b, Gst* self) { self->on_data(b); }), this);
    return c;
  }

  static GstWebRTCSessionDescription* read_description(const std::string& text, GstWebRTCSDPType type) {
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new_from_text(text.c_str(), &sdp) != GST_SDP_OK || !sdp) return nullptr;
    if (gst_sdp_message_medias_len(sdp) == 0) {
      gst_sdp_message_free(sdp);
      return nullptr;
    }
    return gst_webrtc_session_description_new(type, sdp);
  }

  void set_remote(GstWebRTCSessionDescription* remote) {
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(webrtc_, "set-remote-description", remote, promise);
    gst_promise_interrupt(promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(remote);
  }

  void on_description(GstPromise* promise) {
    GstWebRTCSessionDescription* made = nullptr;
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED)
      if (const GstStructure* reply = gst_promise_get_reply(promise))
        gst_structure_get(reply, offerer_ ? "offer" : "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &made, nullptr);
    gst_promise_unref(promise);
    if (!made) return fail("webrtcbin made no session description");
    GstPromise* set = gst_promise_new();
    g_signal_emit_by_name(webrtc_, "set-local-description", made, set);
    gst_promise_interrupt(set);
    gst_promise_unref(set);
    gst_webrtc_session_description_free(made);
  }

  void on_gathering() {
    GstWebRTCICEGatheringState gathering;
    g_object_get(webrtc_, "ice-gathering-state", &gathering, nullptr);
    if (gathering != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
    GstWebRTCSessionDescription* local = nullptr;
    g_object_get(webrtc_, "local-description", &local, nullptr);
    if (!local) return fail("webrtcbin gathered its candidates for no description");
    gchar* text = gst_sdp_message_as_text(local->sdp);
    gst_webrtc_session_description_free(local);
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::preparing) {
      description_ = text;
      phase_ = Phase::ready;
    }
    g_free(text);
  }

  void on_connection() {
    GstWebRTCPeerConnectionState s;
    g_object_get(webrtc_, "connection-state", &s, nullptr);
    if (s == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED) fail("ICE found no way to the other side");
    if (s == GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED) on_close();
  }

  void on_open() {
    std::lock_guard lock(mutex_);
    ++open_count_;
  }
  void on_close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void on_data(GBytes* bytes) {
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    std::lock_guard lock(mutex_);
    received_ += size + overhead;
    // A stranger's flood is bounded: what the game has not read by then is
    // as good as lost on an unreliable line.
    if (size > max_packet || inbox_.size() >= 4096) return;
    inbox_.emplace_back(data, data + size);
  }

  void fail(const std::string& why) {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::failed) return;
    phase_ = Phase::failed;
    failure_ = why;
    closed_ = true;
  }

  GstElement* pipeline_ = nullptr;
  GstElement* webrtc_ = nullptr;
  GstWebRTCDataChannel* inputs_ = nullptr;
  GstWebRTCDataChannel* control_ = nullptr;
  bool offerer_ = true;
  bool answered_ = false;

  mutable std::mutex mutex_;
  Phase phase_ = Phase::preparing;
  std::string description_, failure_;
  int open_count_ = 0;
  bool closed_ = false;
  std::deque<std::vector<std::uint8_t>> inbox_;
  std::uint64_t sent_ = 0, received_ = 0;
};

}  // namespace

std::unique_ptr<WebRtc> open_webrtc(const IceServers& servers, const std::string* offer, std::string& error) {
  // GLib's messages (libnice's warnings) would land on the terminal over the
  // game's screen: they are dropped, unless G_MESSAGES_DEBUG asks for them.
  static const bool quiet = [] {
    if (!g_getenv("G_MESSAGES_DEBUG"))
      g_log_set_writer_func([](GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }, nullptr, nullptr);
    return true;
  }();
  (void)quiet;
  static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
  if (!ready) {
    error = "GStreamer does not start";
    return nullptr;
  }
  auto webrtc = std::make_unique<Gst>();
  if (!webrtc->start(servers, offer, error)) return nullptr;
  return webrtc;
}

}  // namespace console::net::online
