#include "shell/netplay/online.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>
#include <thread>
#include <vector>

#include "console/keymap.h"
#include "console/language/catalogue.h"
#include "console/netplay/meeting.h"
#include "console/netplay/online/loader.h"
#include "console/one_line.h"
#include "shell/netplay/command_line.h"
#include "shell/netplay/texts.h"
#include "shell/numbers.h"

namespace netplay::online {
namespace {

namespace net = console::net;
namespace meeting = console::net::meeting;
using net::online::Broker;
using net::online::WebRtc;
using console::tr;
using console::Duration;
using namespace std::chrono_literals;

// How long each step may take before it is given up, as players of online
// games expect to be told: the meeting point's answer, a code's offer once
// the meeting point has taken the subscription, and a connection once both
// descriptions are swapped (the same on both sides).
constexpr Duration broker_for = 8s;
constexpr Duration offer_for = 3s;
constexpr Duration connect_for = 15s;
// This side's description: ICE gathers for a few seconds at most, longer
// only when a server does not answer.
constexpr Duration gather_for = 10s;
constexpr Duration step = 20ms;

// The meeting screens, under their title, with Esc on the last row.
constexpr const char* title = N_("   PARTIE EN LIGNE   ");
constexpr const char* to_broker[] = {N_(" Connexion au point  "), N_(" de rendez-vous...   ")};
constexpr const char* preparing[] = {N_(" Preparation de la   "), N_(" partie...           ")};
constexpr const char* your_code = N_(" Code de la partie : ");
constexpr const char* give_it[] = {N_(" A donner a l'autre  "), N_(" joueur.             ")};
constexpr const char* looking_up = N_(" Recherche du code...");
constexpr const char* joining[] = {N_(" Connexion a l'autre "), N_(" joueur...           ")};
constexpr const char* cancel = N_(" [ESC] annule        ");
// Why no match came, each on rows 2 to 5, until a key.
constexpr const char* unknown_code[] = {N_("  Code inconnu       "), "", N_(" Aucune partie n'y   "), N_(" attend.             ")};
constexpr const char* match_full[] = {N_("  Partie complete    "), "", N_(" Ce code est deja    "), N_(" pris.               ")};
constexpr const char* no_broker[] = {N_(" Le point de rendez- "), N_(" vous ne repond pas. "), "", ""};
constexpr const char* no_connection[] = {N_("  Pas de connexion   "), N_("  en 15 s.           "), "",
                                         N_(" Voir les reglages.  ")};
constexpr const char* no_relay[] = {N_(" Le relais TURN est  "), N_(" refuse ou muet.     "), "", ""};
constexpr const char* other_version[] = {N_(" L'autre joueur a    "), N_(" une autre version.  "), "", ""};
constexpr const char* not_begun[] = {N_("  Pas encore lancee  "), "", N_(" La partie n'a pas   "), N_(" encore commence.    ")};
constexpr const char* not_watched[] = {N_("  Pas de spectateurs "), "", N_(" Cette partie ne se  "), N_(" regarde pas.        ")};
constexpr const char* broken[] = {N_(" Partie en ligne     "), N_(" impossible.         "), "", ""};
// Beside the screen while the host waits: its code.
constexpr const char* code_status = M_("code:%s");

// The command line's sentences, after "gronak: ".
constexpr const char* cli_no_broker = "the meeting point %s does not answer (%s)";
constexpr const char* cli_unknown = "unknown code %s: no match waits under it at %s (it was never made, its host gave up, or it expired)";
constexpr const char* cli_full = "the match of code %s is full: it has begun with another player";
constexpr const char* cli_not_begun = "the match of code %s has not begun yet: its host still waits for the other player";
constexpr const char* cli_not_watched = "the match of code %s cannot be watched: its host gave no key for spectators";
constexpr const char* cli_no_connection =
    "no connection to the other player within 15 s: the two routers let nothing through, and no TURN relay helped "
    "(--turn, or turn in online.conf)";
constexpr const char* cli_no_relay = "the TURN server %s gave no relay: a wrong user or password, or it does not answer";

std::string printf_one(const char* format, std::initializer_list<std::string> values) { return texts::fill(format, values); }

void show(console::Frontend& screen, const std::vector<std::string>& rows) {
  console::Display d;
  for (std::size_t y = 0; y < rows.size() && y < console::rows; ++y) {
    std::string_view row(rows[y]);
    // Trailing blanks are not written: a last cell of the last row would
    // scroll the screen.
    const std::size_t end = row.find_last_not_of(' ');
    row = end == std::string_view::npos ? std::string_view() : row.substr(0, std::min<std::size_t>(console::columns, end + 1));
    d.text.move_to(1, static_cast<int>(y) + 1);
    for (const char c : row) d.text.put(static_cast<unsigned char>(c));
  }
  d.text.move_to(1, 1);
  screen.present(d);
}

// A screen of the meeting: the title, `lines` from row 2, a countdown if
// any, Esc's line at the bottom.
void show_meeting(console::Frontend& screen, std::initializer_list<std::string> lines, std::optional<long> seconds_left = {}) {
  std::vector<std::string> rows = {tr(title), ""};
  for (const std::string& l : lines) rows.push_back(l);
  rows.resize(console::rows - 1);
  if (seconds_left) rows[console::rows - 2] = texts::fill(tr(texts::giving_up_in), {std::to_string(*seconds_left)});
  rows.emplace_back(tr(cancel));
  show(screen, rows);
}

// The code, centred on its row.
std::string code_row(const std::string& code) {
  const std::string shown = meeting::show_code(code);
  return std::string((console::columns - shown.size()) / 2, ' ') + shown;
}

// Why the match did not come, until a key.
void show_failure(console::Frontend& screen, const char* const (&lines)[4]) {
  std::vector<std::string> rows = {tr(title), ""};
  for (const char* l : lines) rows.push_back(*l ? tr(l) : "");
  rows.resize(console::rows - 1);
  rows.emplace_back(tr(texts::any_key));
  show(screen, rows);
  while (screen.key_waiting()) screen.read_key();
  screen.read_key();
}

bool esc_pressed(console::Frontend& screen) {
  while (screen.key_waiting()) {
    const console::Key k = screen.read_key();
    if (!k.extended && k.command == console::Command::none && k.code == console::keycode::esc) return true;
  }
  return false;
}

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::getrandom(out.data() + got, n - got, 0);
    if (r > 0) got += static_cast<std::size_t>(r);
  }
  return out;
}

std::string session_id() {
  static constexpr char hex[] = "0123456789abcdef";
  std::string id;
  for (const char c : random_bytes(8)) {
    id += hex[static_cast<unsigned char>(c) >> 4];
    id += hex[static_cast<unsigned char>(c) & 15];
  }
  return id;
}

long seconds(Duration d) { return std::max<long>(0, std::chrono::ceil<std::chrono::seconds>(d).count()); }

// ------------------------------------------------------------------ settings

bool host_name(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

// HOST[:PORT] after a scheme; false when it is neither.
bool read_place(std::string_view text, std::string& host, std::uint16_t& port) {
  const std::size_t colon = text.rfind(':');
  if (colon != std::string_view::npos) {
    const auto p = shell::parse_number<std::uint16_t>(text.substr(colon + 1), 1, 65535);
    if (!p) return false;
    port = *p;
    text = text.substr(0, colon);
  }
  if (!host_name(text)) return false;
  host = text;
  return true;
}

bool read_meet(std::string_view url, Settings& s, std::string& error) {
  const auto bad = [&](const std::string& why) {
    error = "bad meeting point '" + console::one_line(url) + "' (" + why + ")";
    return false;
  };
  if (url.starts_with("ws://") || url.starts_with("wss://"))
    return bad("this GRONAK's MQTT client, libmosquitto 2.0, speaks no WebSockets: give the broker's mqtt:// or mqtts:// address");
  const bool tls = url.starts_with("mqtts://");
  if (!tls && !url.starts_with("mqtt://")) return bad("mqtt://HOST[:PORT] or mqtts://HOST[:PORT]");
  std::string_view rest = url.substr(tls ? 8 : 7);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::uint16_t port = tls ? 8883 : 1883;
  std::string host;
  if (!read_place(rest, host, port)) return bad("mqtt://HOST[:PORT] or mqtts://HOST[:PORT]");
  s.meet = std::string(url);
  s.broker = {host, port, tls, {}};
  return true;
}

bool read_stun(std::string_view url, Settings& s, std::string& error) {
  std::string_view rest = url;
  if (rest.starts_with("stun://")) rest.remove_prefix(7);
  else if (rest.starts_with("stun:")) rest.remove_prefix(5);
  else rest = {};
  std::string host;
  std::uint16_t port = 3478;
  if (!read_place(rest, host, port)) {
    error = "bad STUN server '" + console::one_line(url) + "' (stun:HOST[:PORT])";
    return false;
  }
  s.ice.stun = "stun://" + host + ":" + std::to_string(port);
  return true;
}

// turn:USER@HOST[:PORT]; the password is never on the command line.
bool read_turn(std::string_view url, const std::string& password, Settings& s, std::string& error) {
  std::string_view rest = url;
  if (rest.starts_with("turn://")) rest.remove_prefix(7);
  else if (rest.starts_with("turn:")) rest.remove_prefix(5);
  else rest = {};
  const std::size_t at = rest.find('@');
  const std::string_view user = at == std::string_view::npos ? std::string_view() : rest.substr(0, at);
  std::string host;
  std::uint16_t port = 3478;
  const bool user_ok = !user.empty() && user.size() <= 128 && std::all_of(user.begin(), user.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
  });
  if (!user_ok || !read_place(rest.substr(at + 1), host, port)) {
    error = "bad TURN server '" + console::one_line(url) + "' (turn:USER@HOST[:PORT], the password in GRONAK_TURN_PASSWORD or online.conf)";
    return false;
  }
  if (password.empty()) {
    error = "the TURN server " + console::one_line(url) + " needs a password: set GRONAK_TURN_PASSWORD, or turn-password in online.conf";
    return false;
  }
  // webrtcbin reads the password out of a URL: what would end it there is refused.
  if (password.size() > 256 || password.find_first_of(":@/?#% \t\r\n") != std::string::npos) {
    error = "the TURN password cannot hold ':', '@', '/', '?', '#', '%' or blanks";
    return false;
  }
  s.ice.turn = "turn://" + std::string(user) + ":" + password + "@" + host + ":" + std::to_string(port);
  s.turn_shown = "turn:" + std::string(user) + "@" + host + ":" + std::to_string(port);
  return true;
}

std::string config_path() {
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/') return std::string(c) + "/gronak/online.conf";
  if (const char* h = std::getenv("HOME"); h && *h == '/') return std::string(h) + "/.config/gronak/online.conf";
  return {};
}

std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

// online.conf: "key = value" lines, '#' comments. Values the command line
// also gives are its.
bool read_file(std::map<std::string, std::string>& values, std::string& error) {
  const std::string path = config_path();
  if (path.empty()) return true;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return true;  // no file: nothing set
  if (!S_ISREG(st.st_mode)) {
    error = console::one_line(path) + " is not a file";
    return false;
  }
  std::ifstream in(path);
  std::string line;
  int number = 0;
  while (std::getline(in, line) && number < 1000) {
    ++number;
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    const std::size_t equals = t.find('=');
    const std::string key = equals == std::string::npos ? t : trimmed(std::string_view(t).substr(0, equals));
    if (equals == std::string::npos ||
        (key != "meet" && key != "stun" && key != "turn" && key != "turn-password" && key != "turn-only")) {
      error = console::one_line(path) + ":" + std::to_string(number) +
              ": not a setting (meet, stun, turn, turn-password, turn-only = VALUE)";
      return false;
    }
    values[key] = trimmed(std::string_view(t).substr(equals + 1));
  }
  if (values.count("turn-password") && (st.st_mode & 077)) {
    error = console::one_line(path) + " holds a TURN password and others may read it: chmod 600 " + console::one_line(path);
    return false;
  }
  return true;
}

}  // namespace

std::optional<Settings> read_settings(const shell::NetOptions& net, std::string& error) {
  std::map<std::string, std::string> file;
  if (!read_file(file, error)) return std::nullopt;
  const auto pick = [&](const std::string& given, const char* key) { return !given.empty() ? given : file.count(key) ? file[key] : std::string(); };
  Settings s;
  if (const std::string meet = pick(net.meet, "meet"); !meet.empty() && !read_meet(meet, s, error)) return std::nullopt;
  if (const std::string stun = pick(net.stun, "stun"); !stun.empty() && !read_stun(stun, s, error)) return std::nullopt;
  std::string password = file.count("turn-password") ? file["turn-password"] : std::string();
  if (const char* p = std::getenv("GRONAK_TURN_PASSWORD"); p && *p) password = p;
  if (const std::string turn = pick(net.turn, "turn"); !turn.empty() && !read_turn(turn, password, s, error)) return std::nullopt;
  s.ice.relay_only = net.relay_only;
  if (file.count("turn-only")) {
    const std::string& v = file["turn-only"];
    if (v != "yes" && v != "no") {
      error = "turn-only in online.conf is yes or no, not '" + console::one_line(v) + "'";
      return std::nullopt;
    }
    s.ice.relay_only = s.ice.relay_only || v == "yes";
  }
  if (s.ice.relay_only && s.ice.turn.empty()) {
    error = "--turn-only needs a TURN relay: --turn turn:USER@HOST[:PORT], or turn in online.conf";
    return std::nullopt;
  }
  return s;
}

// ------------------------------------------------------------------ meeting

namespace {

// No F2 to F4 on the way to a match or to watching one, which take none of
// them; the front end names them again once the way is left.
class NoSessionKeys {
 public:
  explicit NoSessionKeys(console::Frontend& screen) : screen_(screen) { screen_.session_keys(false); }
  ~NoSessionKeys() { screen_.session_keys(true); }
  NoSessionKeys(const NoSessionKeys&) = delete;
  NoSessionKeys& operator=(const NoSessionKeys&) = delete;

 private:
  console::Frontend& screen_;
};

}  // namespace

Meeting meet(console::Frontend& screen, const Settings& settings, bool hosting, const std::string& typed_code,
             const std::string& version) {
  Meeting out;
  const NoSessionKeys keys(screen);
  const auto fail = [&](const char* const (&lines)[4], std::string why) {
    out.transport.reset();
    out.error = std::move(why);
    screen.status({});
    show_failure(screen, lines);
    return std::move(out);
  };
  std::string error;
  const net::online::Module* module = net::online::load_module(error);
  if (!module) {
    out.error = error;
    out.cannot_start = true;
    return out;
  }
  // The meeting point first: nothing is worth preparing if it does not answer.
  // A host's code comes first: the meeting point clears its offer should
  // this side vanish.
  std::string code = typed_code;
  if (hosting) {
    std::array<std::uint8_t, meeting::code_length> random{};
    const std::string r = random_bytes(random.size());
    std::copy(r.begin(), r.end(), random.begin());
    code = *meeting::read_code(meeting::make_code(random));
  }
  net::online::BrokerPlace place = settings.broker;
  if (hosting) place.will_topic = meeting::topic(code, "offer");
  show_meeting(screen, {tr(to_broker[0]), tr(to_broker[1])});
  std::unique_ptr<Broker> broker = module->broker(place, meeting::max_message, error);
  if (!broker) return fail(no_broker, printf_one(cli_no_broker, {console::one_line(settings.meet), error}));
  for (const Duration until = screen.now() + broker_for; broker->state() == Broker::State::connecting;) {
    if (esc_pressed(screen)) {
      out.gave_up = true;
      return out;
    }
    if (screen.now() >= until) break;
    screen.sleep(step);
  }
  if (broker->state() != Broker::State::connected)
    return fail(no_broker, printf_one(cli_no_broker, {console::one_line(settings.meet),
                                                      broker->state() == Broker::State::failed ? broker->error() : "no answer within 8 s"}));

  const std::string id = session_id();
  // Waits for this side's whole description (every candidate in it).
  const auto prepare = [&](WebRtc& w) -> bool {
    for (const Duration until = screen.now() + gather_for; w.phase() == WebRtc::Phase::preparing && screen.now() < until;) {
      if (esc_pressed(screen)) return false;
      screen.sleep(step);
    }
    return true;
  };
  // A TURN server that gave no relay candidate refused this side's user or
  // password, or does not answer: said now rather than 15 s later.
  const auto relay_missing = [&](WebRtc& w) { return !settings.ice.turn.empty() && w.description().find(" typ relay") == std::string::npos; };

  if (hosting) {
    const std::string offer_topic = meeting::topic(code, "offer");
    const std::string answer_topic = meeting::topic(code, "answer");
    show_meeting(screen, {tr(preparing[0]), tr(preparing[1])});
    out.transport = module->webrtc(settings.ice, nullptr, error);
    if (!out.transport) {
      out.error = error;
      out.cannot_start = true;
      return out;
    }
    if (!prepare(*out.transport)) {
      out.gave_up = true;
      return out;
    }
    if (out.transport->phase() != WebRtc::Phase::ready) return fail(broken, "WebRTC made no offer: " + out.transport->failure());
    if (relay_missing(*out.transport)) return fail(no_relay, printf_one(cli_no_relay, {settings.turn_shown}));
    out.signer = std::make_unique<net::signing::Signer>();
    const std::string watch_key = net::signing::show_key(out.signer->public_key());
    const std::string offer =
        meeting::write({meeting::Message::Kind::offer, version, id, "", out.transport->description(), watch_key});
    if (offer.empty()) return fail(broken, "this side's offer is too large for the meeting point");
    broker->subscribe(answer_topic);
    broker->publish(offer_topic, offer, true);
    // Given up before the match, whichever way (Esc, a failure, a closed
    // window, a signal): the code's offer goes with it.
    struct Clear {
      Broker& broker;
      const std::string& topic;
      bool armed = true;
      ~Clear() {
        if (!armed) return;
        broker.publish(topic, "", true);
        for (int i = 0; i < 50 && !broker.all_sent(); ++i) std::this_thread::sleep_for(20ms);
      }
    } clear{*broker, offer_topic};
    screen.status(texts::fill(tr(code_status), {meeting::show_code(code)}));
    show_meeting(screen, {tr(your_code), code_row(code), "", tr(give_it[0]), tr(give_it[1])});
    std::optional<Duration> answered_at;
    std::optional<long> shown;
    for (;;) {
      if (esc_pressed(screen)) {
        screen.status({});
        out.transport.reset();
        out.gave_up = true;
        return out;
      }
      Broker::Message m;
      while (!answered_at && broker->receive(m)) {
        // The first answer to this offer from this version; anything else
        // on the topic is a stranger's and changes nothing.
        const auto answer = meeting::parse(m.payload);
        if (m.topic != answer_topic || !answer || answer->kind != meeting::Message::Kind::answer || answer->to != id ||
            answer->game != version)
          continue;
        if (out.transport->take_answer(answer->sdp)) answered_at = screen.now();
      }
      if (out.transport->state() == net::Transport::State::open) break;
      if (answered_at) {
        const Duration left = connect_for - (screen.now() - *answered_at);
        if (left <= Duration::zero() || out.transport->phase() == WebRtc::Phase::failed)
          return fail(no_connection, cli_no_connection);
        if (shown != seconds(left)) {
          shown = seconds(left);
          show_meeting(screen, {tr(joining[0]), tr(joining[1])}, shown);
        }
      }
      screen.sleep(step);
    }
    // The match begins: a third player is told the code is taken.
    clear.armed = false;
    broker->publish(offer_topic, meeting::write({meeting::Message::Kind::full, version, id, "", "", watch_key}), true);
    for (const Duration until = screen.now() + 1s; !broker->all_sent() && screen.now() < until;) screen.sleep(step);
    screen.status({});
    // The meeting point stays, for the spectators' stream.
    out.broker = std::move(broker);
    out.code = code;
    return out;
  }

  // A guest: the code's offer, kept at the meeting point.
  const std::string offer_topic = meeting::topic(code, "offer");
  screen.status(texts::fill(tr(code_status), {meeting::show_code(code)}));
  show_meeting(screen, {tr(your_code), code_row(code), "", tr(looking_up)});
  broker->subscribe(offer_topic);
  std::optional<Duration> subscribed_at;
  std::optional<meeting::Message> offer;
  for (const Duration until = screen.now() + broker_for; !offer;) {
    if (esc_pressed(screen)) {
      out.gave_up = true;
      screen.status({});
      return out;
    }
    if (!subscribed_at && broker->subscribed(offer_topic)) subscribed_at = screen.now();
    Broker::Message m;
    while (!offer && broker->receive(m)) {
      const auto message = meeting::parse(m.payload);
      if (m.topic != offer_topic || !message) continue;
      if (message->kind == meeting::Message::Kind::full)
        return fail(match_full, printf_one(cli_full, {meeting::show_code(code)}));
      if (message->kind == meeting::Message::Kind::offer) offer = message;
    }
    if (offer) break;
    if ((subscribed_at && screen.now() - *subscribed_at >= offer_for) || screen.now() >= until)
      return fail(unknown_code, printf_one(cli_unknown, {meeting::show_code(code), console::one_line(settings.meet)}));
    if (broker->state() == Broker::State::failed)
      return fail(no_broker, printf_one(cli_no_broker, {console::one_line(settings.meet), broker->error()}));
    screen.sleep(step);
  }
  if (offer->game != version) {
    char line[300];
    std::snprintf(line, sizeof line, texts::cli_refused, console::one_line(offer->game).c_str(), version.c_str());
    return fail(other_version, line);
  }
  show_meeting(screen, {tr(joining[0]), tr(joining[1])}, seconds(connect_for));
  out.transport = module->webrtc(settings.ice, &offer->sdp, error);
  if (!out.transport) {
    out.error = error;
    out.cannot_start = true;
    return out;
  }
  if (!prepare(*out.transport)) {
    out.gave_up = true;
    return out;
  }
  if (out.transport->phase() != WebRtc::Phase::ready) return fail(broken, "WebRTC made no answer: " + out.transport->failure());
  if (relay_missing(*out.transport)) return fail(no_relay, printf_one(cli_no_relay, {settings.turn_shown}));
  const std::string answer = meeting::write({meeting::Message::Kind::answer, version, id, offer->id, out.transport->description()});
  if (answer.empty()) return fail(broken, "this side's answer is too large for the meeting point");
  broker->publish(meeting::topic(code, "answer"), answer, false);
  const Duration answered_at = screen.now();
  std::optional<long> shown;
  while (out.transport->state() != net::Transport::State::open) {
    if (esc_pressed(screen)) {
      out.gave_up = true;
      out.transport.reset();
      screen.status({});
      return out;
    }
    const Duration left = connect_for - (screen.now() - answered_at);
    if (left <= Duration::zero() || out.transport->phase() == WebRtc::Phase::failed) return fail(no_connection, cli_no_connection);
    if (shown != seconds(left)) {
      shown = seconds(left);
      show_meeting(screen, {tr(joining[0]), tr(joining[1])}, shown);
    }
    screen.sleep(step);
  }
  screen.status({});
  return out;
}

Lookout look_up(console::Frontend& screen, const Settings& settings, const std::string& code) {
  Lookout out;
  const NoSessionKeys keys(screen);
  const auto fail = [&](const char* const (&lines)[4], std::string why) {
    out.broker.reset();
    out.error = std::move(why);
    screen.status({});
    show_failure(screen, lines);
    return std::move(out);
  };
  std::string error;
  const net::online::Module* module = net::online::load_module(error);
  if (!module) {
    out.error = error;
    out.cannot_start = true;
    return out;
  }
  show_meeting(screen, {tr(to_broker[0]), tr(to_broker[1])});
  // Large enough for the retained recording of a match under way.
  out.broker = module->broker(settings.broker, net::watch::max_message, error);
  if (!out.broker) return fail(no_broker, printf_one(cli_no_broker, {console::one_line(settings.meet), error}));
  Broker& broker = *out.broker;
  for (const Duration until = screen.now() + broker_for; broker.state() == Broker::State::connecting;) {
    if (esc_pressed(screen)) {
      out.gave_up = true;
      return out;
    }
    if (screen.now() >= until) break;
    screen.sleep(step);
  }
  if (broker.state() != Broker::State::connected)
    return fail(no_broker, printf_one(cli_no_broker, {console::one_line(settings.meet),
                                                      broker.state() == Broker::State::failed ? broker.error() : "no answer within 8 s"}));
  const std::string offer_topic = meeting::topic(code, "offer");
  screen.status(texts::fill(tr(code_status), {meeting::show_code(code)}));
  show_meeting(screen, {tr(your_code), code_row(code), "", tr(looking_up)});
  broker.subscribe(offer_topic);
  std::optional<Duration> subscribed_at;
  std::optional<meeting::Message> found;
  for (const Duration until = screen.now() + broker_for; !found || found->kind != meeting::Message::Kind::full;) {
    if (esc_pressed(screen)) {
      out.gave_up = true;
      screen.status({});
      return out;
    }
    if (!subscribed_at && broker.subscribed(offer_topic)) subscribed_at = screen.now();
    Broker::Message m;
    while (broker.receive(m)) {
      if (m.topic != offer_topic) continue;
      // The code's kept message; a retained empty one is a code cleared.
      if (m.payload.empty()) found.reset();
      else if (const auto message = meeting::parse(m.payload); message && message->kind != meeting::Message::Kind::answer)
        found = message;
    }
    if (found && found->kind == meeting::Message::Kind::full) break;
    if ((subscribed_at && screen.now() - *subscribed_at >= offer_for) || screen.now() >= until) {
      if (found) return fail(not_begun, printf_one(cli_not_begun, {meeting::show_code(code)}));
      return fail(unknown_code, printf_one(cli_unknown, {meeting::show_code(code), console::one_line(settings.meet)}));
    }
    if (broker.state() == Broker::State::failed)
      return fail(no_broker, printf_one(cli_no_broker, {console::one_line(settings.meet), broker.error()}));
    screen.sleep(step);
  }
  const auto key = net::signing::read_key(found->watch);
  if (!key) return fail(not_watched, printf_one(cli_not_watched, {meeting::show_code(code)}));
  broker.unsubscribe(offer_topic);
  out.key = *key;
  out.id = session_id();
  screen.status({});
  // The match's own screens from here: nothing of the look-up stays under them.
  show(screen, {});
  return out;
}

}  // namespace netplay::online
