/*
 * Turns the command line into an Options value and builds the text of --help. Parsing has two
 * stages: a loop reads the arguments one by one, with their values, and then a row of checks
 * refuses options that do not go together, so the order in which they were typed does not matter
 * there. Both stages fail alike, with a message in `error` and nothing returned, and the first
 * problem met is the one reported. Nothing is carried out here: --help and --version only set
 * flags.
 */
#include "shell/options.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "console/gamepad.h"
#include "console/keymap.h"
#include "console/one_line.h"
#include "shell/language.h"
#include "shell/numbers.h"

namespace shell {
namespace {

// A key number of the trace: the limit only keeps the number in range; the
// recording's own count is checked when it is read.
constexpr long gif_keys_limit = 1L << 31;
constexpr const char* gif_key_values = "a key number of the trace, from 1";

}  // namespace

// `error` must come in empty: it is not cleared here, and the network branch below takes any text
// in it as a failure. Since --help is only a flag, a bad option or a conflict elsewhere on the
// line still returns nothing.
std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error) {
  Options o;
  bool scale_given = false;  // --screenshot-scale, which only screenshots read
  for (int i = 1; i < argc; ++i) {
    // --name=VALUE as GNU tools take it, for every option with a value; the
    // network match's options read their own.
    const std::string_view whole = argv[i];
    // Only an argument that starts with two dashes is split, at its first '='. "--speed=50" gives
    // the name "--speed" and the value "50"; "--record=a=b" gives the value "a=b". Without '=',
    // npos makes the substr below take the whole argument.
    const std::size_t equals = whole.rfind("--", 0) == 0 ? whole.find('=') : std::string_view::npos;
    const std::string_view arg = whole.substr(0, equals);
    // Points into argv itself, so it ends with the argument's own null and stays good when `i`
    // moves on. Null means no '=' at all, while "--record=" gives an empty text: the two must stay
    // distinct.
    const char* const inline_value = equals == std::string_view::npos ? nullptr : argv[i] + equals + 1;
    // Set by whatever branch reads a value; the check at the end of the loop body uses it to
    // refuse a value given to a plain flag.
    bool value_taken = false;
    // Gives the text after '=', or else the next argument, stepping `i` over it so that the loop
    // does not read it as an option. That next argument is taken even if it starts with a dash:
    // "--record --force" names a file "--force". Returns null with `error` set when the line ends
    // first.
    auto value = [&](const char* what) -> const char* {
      value_taken = true;
      if (inline_value) return inline_value;
      if (i + 1 >= argc) {
        error = std::string("option ") + std::string(arg) + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    // An empty name names no file, where it would read as no option at all.
    auto file_name = [&]() -> const char* {
      const char* v = value("a file name");
      // Catches both "--record=" and a separate empty argument. When value() returned null its
      // message is already set, and the null passes through.
      if (v && !*v) {
        error = "bad value for " + std::string(arg) + ": '' (a file name)";
        return nullptr;
      }
      return v;
    };
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--speed") {
      const char* v = value("a percentage");
      if (!v) return std::nullopt;
      const auto speed = parse_speed(v);
      if (!speed) {
        error = "bad value for --speed: '" + console::one_line(v) + "' (" + speed_values + ")";
        return std::nullopt;
      }
      o.speed_percent = *speed;
    } else if (arg == "--seed") {
      const char* v = value("a number");
      if (!v) return std::nullopt;
      // A failed parse leaves the seed empty, which is what the next line tests. 0 is a seed like
      // another, so later checks ask whether there is one, not whether it is nonzero.
      o.seed = parse_seed(v);
      if (!o.seed) {
        error = "bad value for --seed: '" + console::one_line(v) + "' (" + seed_values + ")";
        return std::nullopt;
      }
    } else if (arg == "--record") {
      const char* v = file_name();
      if (!v) return std::nullopt;
      o.record_file = v;
    } else if (arg == "--force") {
      o.force = true;
    } else if (arg == "--replay") {
      const char* v = file_name();
      if (!v) return std::nullopt;
      o.replay_file = v;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--screenshot") {
      const char* v = file_name();
      if (!v) return std::nullopt;
      o.screenshot_file = v;
    } else if (arg == "--screenshot-scale") {
      const char* v = value("a scale");
      if (!v) return std::nullopt;
      const auto scale = parse_number<int>(v, 1, 16);
      if (!scale) {
        error = "bad value for --screenshot-scale: '" + console::one_line(v) + "' (a whole number from 1 to 16)";
        return std::nullopt;
      }
      // One option sets both scales, though their defaults differ: without it a PNG has 1 pixel
      // per LCD pixel and a GIF 2; with "--screenshot-scale 3" both have 3.
      o.screenshot_scale = *scale;
      o.gif_scale = *scale;
      scale_given = true;
    } else if (arg == "--lang") {
      const char* v = value("a language");
      if (!v) return std::nullopt;
      const std::optional<std::string> language = language_named(v);
      if (!language) {
        error = "bad value for --lang: '" + console::one_line(v) + "' (" + languages_named() + ")";
        return std::nullopt;
      }
      // Keeps the name that language_named gave back, not the text as typed.
      o.language = *language;
    } else if (arg == "--gif") {
      const char* v = file_name();
      if (!v) return std::nullopt;
      o.gif_file = v;
    } else if (arg == "--gif-from" || arg == "--gif-to") {
      const char* v = value("a key number");
      if (!v) return std::nullopt;
      // Both ends of the cut share this branch, and 0 is refused because keys count from 1.
      // Whether they are in order can only be told once both are read, after the loop.
      const auto key = parse_number<long>(v, 1, gif_keys_limit);
      if (!key) {
        error = "bad value for " + std::string(arg) + ": '" + console::one_line(v) + "' (" + gif_key_values + ")";
        return std::nullopt;
      }
      (arg == "--gif-from" ? o.gif_from : o.gif_to) = *key;
    } else if (arg == "--window") {
      o.window = true;
    } else if (arg == "--versus") {
      o.versus = true;
    } else if (arg == "--continue") {
      o.continue_game = true;
      // Set by hand, because this branch reads its optional file without value(), which would make
      // a missing one an error.
      value_taken = true;
      // Its file is optional: after '=', or the next argument unless it is an
      // option.
      if (inline_value) {
        if (!*inline_value) {
          error = "bad value for --continue: '' (a file name)";
          return std::nullopt;
        }
        o.continue_file = inline_value;
      } else if (i + 1 < argc && argv[i + 1][0] != '-') {
        // In "--continue --speed 50" the next argument starts with a dash, so no file is taken and
        // --speed is read on the next turn. A file whose name starts with a dash has to be given
        // after '='.
        o.continue_file = argv[++i];
      }
    } else if (const auto role = o.net.role; take_net_option(argc, argv, i, o.net, error)) {
      // A true result only says that the argument was a network option; whether it was a good one
      // is told by `error`.
      if (!error.empty()) return std::nullopt;
      // `role` holds the role from before the call. If one was already chosen and this option
      // changed it, both were asked for; the flag then stays set whatever follows, since the role
      // alone shows only the last.
      o.host_and_join = o.host_and_join || (role != NetOptions::none && role != o.net.role);
      value_taken = true;
    } else {
      // There are no positional arguments, so a stray word ends here too.
      error = "unknown option '" + console::one_line(arg) + "'";
      return std::nullopt;
    }
    // Refuses "--window=1", and "--window=" as well, since an empty inline value is still not
    // null.
    if (inline_value && !value_taken) {
      error = "option " + std::string(arg) + " takes no value: '" + console::one_line(whole) + "'";
      return std::nullopt;
    }
  }
  if (const std::string conflict = net_conflicts(o); !conflict.empty()) {
    error = conflict;
    return std::nullopt;
  }
  if (!o.record_file.empty() && !o.replay_file.empty()) {
    error = "--record and --replay cannot be used together";
    return std::nullopt;
  }
  if (o.continue_game && !o.replay_file.empty()) {
    error = "--continue and --replay cannot be used together (t takes over a playback)";
    return std::nullopt;
  }
  if (o.versus && !o.replay_file.empty()) {
    error = "--versus cannot be used with --replay: the recording says which game it is";
    return std::nullopt;
  }
  if (o.seed && !o.replay_file.empty()) {
    error = "--seed cannot be used with --replay: the recording holds its own seeds";
    return std::nullopt;
  }
  // Later checks lean on this one: past it, headless implies a recording to play, so the
  // --screenshot check needs to test only headless.
  if (o.headless && o.replay_file.empty()) {
    error = "--headless only plays back a recording: use it with --replay FILE";
    return std::nullopt;
  }
  if (o.force && o.record_file.empty() && o.screenshot_file.empty() && o.gif_file.empty()) {
    error = "--force only applies to --record FILE, --screenshot FILE and --gif FILE";
    return std::nullopt;
  }
  if (!o.screenshot_file.empty() && !o.headless) {
    error = "--screenshot takes the last screen of a playback: use it with --replay FILE --headless";
    return std::nullopt;
  }
  if (o.window && o.headless) {
    error = "--window and --headless cannot be used together";
    return std::nullopt;
  }
  // Asks whether the option was typed, not what it holds: "--screenshot-scale 1" equals the
  // default and would otherwise pass unnoticed.
  if (scale_given && o.screenshot_file.empty() && !o.window && o.gif_file.empty()) {
    error = "--screenshot-scale only applies to --screenshot FILE, --gif FILE and --window";
    return std::nullopt;
  }
  if (!o.gif_file.empty() && o.replay_file.empty()) {
    error = "--gif makes a GIF of a recording: use it with --replay FILE";
    return std::nullopt;
  }
  if (!o.gif_file.empty() && o.window) {
    error = "--gif writes the GIF without showing anything: leave out --window";
    return std::nullopt;
  }
  // Compares the value, so an explicit "--speed 100" is accepted with --gif.
  if (!o.gif_file.empty() && o.speed_percent != 100) {
    error = "--speed cannot be used with --gif: a GIF keeps the game's own pace";
    return std::nullopt;
  }
  if ((o.gif_from || o.gif_to) && o.gif_file.empty()) {
    error = "--gif-from and --gif-to cut a GIF: use them with --gif FILE";
    return std::nullopt;
  }
  // Equal ends are allowed: from 5 to 5 cuts the GIF to key 5.
  if (o.gif_from && o.gif_to && *o.gif_from > *o.gif_to) {
    error = "--gif-from " + std::to_string(*o.gif_from) + " comes after --gif-to " + std::to_string(*o.gif_to);
    return std::nullopt;
  }
  return o;
}

namespace {
// Each line of `text` after two blanks.
std::string indented(const std::string& text) {
  // The indent is put at the start and after each newline, and a last newline is added: "a\nb"
  // becomes "  a\n  b\n". The text should therefore not end with a newline of its own, or a line
  // of two blanks follows.
  std::string out = "  ";
  for (const char c : text) {
    out += c;
    if (c == '\n') out += "  ";
  }
  return out + "\n";
}
}  // namespace

// Languages, network options and key legends are taken from where they are defined, but ranges and
// defaults are written out in the text: a change to the scale's limits or to the default speed
// must be made here too.
std::string usage() {
  return std::string(
             "Usage: gronak [OPTION]...\n"
             "GRONAK, a one-on-one fighting game from a pocket calculator, in your terminal or a window.\n"
             "\n"
             "Options:\n"
             "  --speed PERCENT   scale every pause of the game (default 100; 0 waits for nothing)\n"
             "  --seed N          seed the random generator with N, N+1, ... instead of the clock\n"
             "  --record FILE     record the game to FILE (--force overwrites an existing FILE)\n"
             "  --continue [FILE] carry on with the game left off last time (or the one FILE records)\n"
             "  --versus          two players on one keyboard (or two gamepads): a versus match,\n"
             "                    the best of three bouts\n"
             "  --replay FILE     play back a recorded game: space pauses, left and right step while\n"
             "                    paused, + and - change the pace, Home restarts, t takes over, q stops\n"
             "  --headless        with --replay: no terminal, print a trace of every screen\n"
             "  --window          play in a window showing the calculator's LCD (F1 every key,\n"
             "                    F11 full screen, F12 screenshot to gronak-NNNN.png, F9 the last 30 s\n"
             "                    as gronak-NNNN.gif, Shift+F9 the whole game)\n"
             "  --screenshot FILE with --replay and --headless: write the last screen to FILE as PNG\n"
             "                    (--force overwrites an existing FILE)\n"
             "  --screenshot-scale N  pixels of a screenshot per LCD pixel, 1 to 16 (default 1; for a GIF 2)\n"
             "  --gif FILE        with --replay: write the playback to FILE as an animated GIF, at its\n"
             "                    pace, showing nothing (--force overwrites an existing FILE)\n"
             "  --gif-from K, --gif-to K  cut the GIF to the keys from K to K, as the headless trace\n"
             "                    numbers them\n" +
         std::string(net_usage) +
             "  --lang LANG       the game's texts in LANG: " + languages_named() + ", any case, or a locale of\n"
             "                    one (en_US); by default the language of LANGUAGE, LC_ALL, LC_MESSAGES or\n"
             "                    LANG, French where it has none\n"
             "  --help            show this help and exit\n"
             "  --version         show the version and exit\n"
             "\n"
             "Keys:\n"
             "  arrows move (left, right; player 2's in a versus match) and choose (up, down)\n"
             "  F6 is also the panic key; F3 rewinds one key, F2 quick-saves, F4 quick-loads;\n"
             "  the key legend under the screen reads:\n  ") +
         console::key_legend + "\n" + "  in a versus match (--versus), player 1's keys (P1=O, the fighter on the left), player 2's\n"
         "  (P2=0, the fighter on the right) and the keys both share:\n" +
         indented(console::versus_key_legend) +
         "\nGamepad, in the window (in a versus match the first plays O, the second 0):\n" +
         console::gamepad::legend() +
         "\nThe manual: man gronak (in the sources, man -l data/gronak.6)\n";
}

}  // namespace shell
