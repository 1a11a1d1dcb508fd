/*
 * Reads the network options one argument at a time into NetOptions, then checks the finished set
 * against the program's other options. take_net_option returns false only for a name that is not
 * one of its own; true with `error` filled means the option was recognised but refused. Nothing
 * here clears `error`, so it has to be empty before the call for that to be told apart. Options
 * come in any order, so take_net_option refuses some pairs at whichever comes second, and
 * net_conflicts, called once all arguments are read, judges what depends on the whole set.
 */
#include "shell/netplay/command_line.h"

#include <string_view>

#include "console/netplay/enet.h"
#include "console/netplay/meeting.h"
#include "console/one_line.h"
#include "shell/netplay/link.h"
#include "shell/numbers.h"
#include "shell/options.h"

namespace shell {
namespace {

constexpr const char* port_values = "a port, a whole number from 1 to 65535";

// Zero is out of range because a port of 0 in NetOptions means that none was given.
std::optional<std::uint16_t> port_of(std::string_view text) { return parse_number<std::uint16_t>(text, 1, 65535); }

// HOST[:PORT]: a host name or an IPv4 address, and maybe a port after the
// last colon. ENet speaks IPv4 only, so an IPv6 address is refused plainly.
bool read_join(std::string_view value, NetOptions& net, std::string& error) {
  // Returns false so that each refusal below can fill `error` and leave in one statement.
  const auto bad = [&](const std::string& why) {
    error = "bad value for --join: '" + console::one_line(value) + "' (" + why + ")";
    return false;
  };
  std::string_view host = value;
  const std::size_t colon = value.rfind(':');
  if (value.find(':') != colon || value.find('[') != std::string_view::npos)
    return bad("IPv6 addresses cannot be reached: give an IPv4 address or a host name");
  if (colon != std::string_view::npos) {
    const auto port = port_of(value.substr(colon + 1));
    if (!port) return bad(std::string("HOST:PORT, with ") + port_values);
    net.port = *port;
    host = value.substr(0, colon);
  }
  // Tested after the split, so that ":5000" is refused as well as an empty value. The port is
  // already stored by then: after an error, `net` may be half filled.
  if (host.empty()) return bad("no host: HOST or HOST:PORT");
  // The casts make bytes from 128 up compare as large numbers even where char is signed. Spaces,
  // control characters and everything outside ASCII are thus refused.
  for (const char c : host)
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || static_cast<unsigned char>(c) >= 127)
      return bad("a host name or an IPv4 address");
  net.address = host;
  return true;
}

}  // namespace

bool take_net_option(int argc, const char* const* argv, int& i, NetOptions& net, std::string& error) {
  const std::string_view arg = argv[i];
  const std::size_t equals = arg.find('=');
  // Without '=', `equals` is npos and substr takes the whole argument as the name.
  const std::string_view name = arg.substr(0, equals);
  const bool inline_value = equals != std::string_view::npos;
  const std::string_view given = inline_value ? arg.substr(equals + 1) : std::string_view();
  if (name != "--host" && name != "--join" && name != "--input-delay" && name != "--online" && name != "--meet" &&
      name != "--stun" && name != "--turn" && name != "--turn-only" && name != "--watch")
    return false;
  if (name == "--turn-only") {
    net.relay_only = true;
    return true;
  }
  // The value after '=', or the next argument.
  auto value = [&](const char* what) -> std::optional<std::string_view> {
    // "--meet=" counts as having a value, an empty one, and does not reach for the next argument.
    if (inline_value) return given;
    if (i + 1 >= argc) {
      error = "option " + std::string(name) + " needs " + what;
      return std::nullopt;
    }
    // Takes the next argument even when it starts with '-', unlike the optional values of --host
    // and --online. `i` is the caller's index, so moving it keeps the value from being read as an
    // option.
    return std::string_view(argv[++i]);
  };
  // Covers --watch given first; the --watch branch below covers the other order. The same split
  // serves --online against --host and --join.
  if ((name == "--host" || name == "--join" || name == "--online") && net.watch) {
    error = "--watch cannot be used with --online, --host or --join: a spectator plays nothing";
    return true;
  }
  if ((name == "--host" || name == "--join") && net.online) {
    error = "--online cannot be used with --host or --join: it meets by a code";
    return true;
  }
  if (name == "--host") {
    net.role = NetOptions::host;
    // The port is optional: the next argument, unless it is an option; a
    // negative number is a port out of range, never an option.
    std::optional<std::string_view> text;
    // "--host --seed" leaves "--seed" for the next call, while "--host -5" takes "-5", which
    // port_of then refuses with a message about ports. A lone "-" is left too: next[1] is then the
    // terminating zero.
    const auto is_port_or_number = [](const char* next) {
      return next[0] != '-' || (next[1] >= '0' && next[1] <= '9');
    };
    if (inline_value) text = given;
    else if (i + 1 < argc && is_port_or_number(argv[i + 1])) text = argv[++i];
    if (text) {
      const auto port = port_of(*text);
      if (!port) {
        error = "bad value for --host: '" + console::one_line(*text) + "' (" + port_values + ")";
        return true;
      }
      net.port = *port;
    }
    return true;
  }
  if (name == "--online") {
    // Hosting unless a code follows: the next argument, unless it is an option.
    std::optional<std::string_view> text;
    if (inline_value) text = given;
    else if (i + 1 < argc && argv[i + 1][0] != '-') text = argv[++i];
    // The code, if there was one, has been taken by now, so `i` is past it even when the option is
    // refused.
    if (net.online || net.role != NetOptions::none) {
      error = net.online ? "--online is given twice" : "--online cannot be used with --host or --join: it meets by a code";
      return true;
    }
    net.online = true;
    // The presence of a code alone decides the side: "--online" hosts, "--online K7QX-M2P4" joins.
    net.role = text ? NetOptions::join : NetOptions::host;
    if (text) {
      const auto code = console::net::meeting::read_code(*text);
      if (!code) {
        error = "bad value for --online: '" + console::one_line(*text) +
                "' (a code of 8 letters and digits, as the host shows it: K7QX-M2P4)";
        return true;
      }
      net.code = *code;
    }
    return true;
  }
  if (name == "--watch") {
    const auto text = value("a match's code, as its host shows it: K7QX-M2P4");
    if (!text) return true;
    // The role stays none for a spectator, so a repeated --watch is told by net.watch and a
    // player's option by the other two.
    if (net.watch || net.online || net.role != NetOptions::none) {
      error = net.watch ? "--watch is given twice" : "--watch cannot be used with --online, --host or --join: a spectator plays nothing";
      return true;
    }
    const auto code = console::net::meeting::read_code(*text);
    if (!code) {
      error = "bad value for --watch: '" + console::one_line(*text) +
              "' (a code of 8 letters and digits, as the host shows it: K7QX-M2P4)";
      return true;
    }
    net.watch = true;
    net.code = *code;
    return true;
  }
  if (name == "--meet" || name == "--stun" || name == "--turn") {
    const auto text = value(name == "--meet" ? "a URL, mqtt://HOST[:PORT]" : name == "--stun" ? "a URL, stun:HOST[:PORT]" : "a URL, turn:USER@HOST[:PORT]");
    if (!text) return true;
    // The search starts at 5 to pass over the colon of "turn:". In "turn:ann:pw@host" the next
    // colon, at 8, comes before the '@' at 11, so a password is there; in "turn:ann@host:3478" it
    // comes after the '@' and belongs to the port. The message leaves the value out, unlike the
    // others, so the password is not shown again.
    if (name == "--turn" && text->find(':', 5) != std::string_view::npos && text->find('@') != std::string_view::npos &&
        text->find(':', 5) < text->find('@')) {
      error = "bad value for --turn: a password never goes on the command line (others can read it there): set GRONAK_TURN_PASSWORD or turn-password in online.conf";
      return true;
    }
    (name == "--meet" ? net.meet : name == "--stun" ? net.stun : net.turn) = std::string(*text);
    return true;
  }
  if (name == "--join") {
    const auto text = value("HOST or HOST:PORT");
    if (!text) return true;
    net.role = NetOptions::join;
    // The result is not needed: a refusal is already in `error`, which is what the caller has to
    // look at.
    read_join(*text, net, error);
    return true;
  }
  // Only --input-delay is left here, since each other name has returned above.
  const auto text = value("a number of ticks");
  if (!text) return true;
  const auto delay = parse_number<int>(*text, 0, netplay::max_input_delay);
  if (!delay) {
    error = "bad value for --input-delay: '" + console::one_line(*text) + "' (a whole number of ticks from 0 to " +
            std::to_string(netplay::max_input_delay) + ")";
    return true;
  }
  // Stored as an optional, so a delay of 0 still counts as given when net_conflicts looks for one.
  net.input_delay = *delay;
  return true;
}

std::string net_conflicts(const Options& o) {
  const NetOptions& net = o.net;
  if (net.role == NetOptions::none) {
    if (net.input_delay) return "--input-delay only applies to a network match: use it with --host or --join";
  }
  if (net.watch) {
    if (net.input_delay) return "--input-delay only applies to a network match's players, not to --watch";
    // --meet is not in this list: a spectator needs the meeting point too. The name reported is
    // the first one found, in the order of the test.
    if (net.relay_only || !net.stun.empty() || !net.turn.empty())
      return std::string(net.relay_only ? "--turn-only" : !net.stun.empty() ? "--stun" : "--turn") +
             " only applies to an online match's players: a spectator reaches only the meeting point";
    if (!o.replay_file.empty()) return "--watch and --replay cannot be used together";
    if (o.continue_game) return "--watch and --continue cannot be used together";
    if (o.host_and_join) return "--host and --join cannot be used together: one side hosts, the other joins";
    return {};
  }
  // Comes before the return for no role, so that "--stun" alone is refused rather than silently
  // ignored.
  if (!net.online && (!net.meet.empty() || !net.stun.empty() || !net.turn.empty() || net.relay_only))
    return std::string(!net.meet.empty() ? "--meet" : !net.stun.empty() ? "--stun" : !net.turn.empty() ? "--turn" : "--turn-only") +
           " only applies to an online match: use it with --online";
  if (net.role == NetOptions::none) return {};
  const char* mine = net.online ? "--online" : net.role == NetOptions::host ? "--host" : "--join";
  // The role holds one value, and "--host --join HOST" leaves it at join, so the pair can only be
  // told by this separate flag.
  if (o.host_and_join) return "--host and --join cannot be used together: one side hosts, the other joins";
  if (!o.replay_file.empty()) return std::string(mine) + " and --replay cannot be used together";
  if (o.continue_game) return std::string(mine) + " and --continue cannot be used together: a network match starts afresh";
  // Only the joining side is refused: a host's seed and speed are what its guest is sent. CODE is
  // added to the name because --online without one hosts and may choose a seed.
  if (net.role == NetOptions::join && o.seed) return std::string("--seed cannot be used with ") + mine + (net.online ? " CODE" : "") + ": the host chooses the seed";
  if (net.role == NetOptions::join && o.speed_percent != 100)
    return std::string("--speed cannot be used with ") + mine + (net.online ? " CODE" : "") + ": the host sets the pace of both sides";
  // Only a host gets here with 0, as a guest was refused above for any speed but 100.
  if (o.speed_percent == 0) return "--speed 0 cannot be used in a network match: both sides keep time";
  return {};
}

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// would otherwise be local to its own source.
const char* const net_usage =
    "  --host [PORT]     wait for another player on UDP PORT (default 47662) and play a\n"
    "                    match across the network as player 1 (O); PORT also as --host=PORT\n"
    "  --join HOST[:PORT] play a match against the player waiting at HOST, as player 2 (0)\n"
    "  --online [CODE]   play a match across the internet met by a code: without CODE,\n"
    "                    make one and wait (as player 1, O); with it, join its host (0)\n"
    "  --meet URL        the meeting point of --online, an MQTT broker: mqtt://HOST[:PORT]\n"
    "                    or mqtts://HOST[:PORT] (default mqtt://127.0.0.1:1883)\n"
    "  --stun URL        a STUN server for --online, stun:HOST[:PORT]\n"
    "  --turn URL        a TURN relay for --online, turn:USER@HOST[:PORT]; its password\n"
    "                    from GRONAK_TURN_PASSWORD or $XDG_CONFIG_HOME/gronak/online.conf\n"
    "  --turn-only       with --online, only through the TURN relay: the other player\n"
    "                    never learns your address, and two strict routers are crossed\n"
    "  --watch CODE      watch the online match of CODE live, at the same meeting point\n"
    "                    (--meet or online.conf); the playback keys, End back to live\n"
    "  --input-delay N   ticks of 30 ms before your own key shows, 0 to 8 (default 2): a\n"
    "                    longer delay plays again less often on a slow line\n";

// The usage is one literal with these numbers typed into it. Changing a constant stops the build
// here until the text is changed with it.
static_assert(console::net::default_port == 47662, "the usage names the default port");
static_assert(netplay::default_input_delay == 2 && netplay::max_input_delay == 8, "the usage names the delays");

}  // namespace shell
