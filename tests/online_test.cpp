// Online matches' command line and settings: --online [CODE], --meet, --stun,
// --turn, --turn-only, GRONAK_TURN_PASSWORD and online.conf, as the program
// reads them before it touches the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/netplay/online.h"
#include "shell/options.h"

namespace {

std::optional<shell::Options> parse(std::vector<const char*> args, std::string& error) {
  args.insert(args.begin(), "gronak");
  return shell::parse_options(static_cast<int>(args.size()), args.data(), error);
}

TEST(OnlineOptions, ACodeJoinsAndNoCodeHosts) {
  struct Case {
    std::vector<const char*> args;
    shell::NetOptions::Role role;
    std::string code;
  } cases[] = {
      {{"--online"}, shell::NetOptions::host, ""},
      {{"--online", "--seed", "4"}, shell::NetOptions::host, ""},
      {{"--online", "K7QX-M2P4"}, shell::NetOptions::join, "K7QXM2P4"},
      {{"--online", "k7qxm2p4", "--lang", "en"}, shell::NetOptions::join, "K7QXM2P4"},
      {{"--online=K7QX-M2P4"}, shell::NetOptions::join, "K7QXM2P4"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto o = parse(c.args, error);
    ASSERT_TRUE(o) << c.args[0] << ": " << error;
    EXPECT_TRUE(o->net.online);
    EXPECT_EQ(o->net.role, c.role);
    EXPECT_EQ(o->net.code, c.code);
  }
}

TEST(OnlineOptions, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<const char*> args;
    std::string said;
  } cases[] = {
      {{"--online", "K7QX-M2P"}, "a code of 8 letters and digits"},
      {{"--online", "K7QX-M2PO"}, "a code of 8 letters and digits"},  // no O in a code
      {{"--online", "--host"}, "--online cannot be used with --host or --join"},
      {{"--join", "example.org", "--online"}, "--online cannot be used with --host or --join"},
      {{"--meet", "mqtt://example.org"}, "--meet only applies to an online match"},
      {{"--turn-only"}, "--turn-only only applies to an online match"},
      {{"--online", "--turn", "turn:me:secret@example.org"}, "a password never goes on the command line"},
      {{"--online", "K7QX-M2P4", "--seed", "4"}, "the host chooses the seed"},
      {{"--online", "--replay", "x.rec"}, "--online and --replay cannot be used together"},
      {{"--watch"}, "option --watch needs a match's code"},
      {{"--watch", "K7QX-M2PO"}, "bad value for --watch"},
      {{"--watch", "K7QX-M2P4", "--online"}, "--watch cannot be used with --online"},
      {{"--online", "--watch", "K7QX-M2P4"}, "--watch cannot be used with --online"},
      {{"--join", "example.org", "--watch", "K7QX-M2P4"}, "--watch cannot be used with --online, --host or --join"},
      {{"--watch", "K7QX-M2P4", "--watch", "K7QX-M2P4"}, "--watch is given twice"},
      {{"--watch", "K7QX-M2P4", "--turn-only"}, "--turn-only only applies to an online match's players"},
      {{"--watch", "K7QX-M2P4", "--replay", "x.rec"}, "--watch and --replay cannot be used together"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.args, error)) << c.said;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

TEST(OnlineOptions, WatchTakesACodeAndTheMeetingPoint) {
  std::string error;
  const auto o = parse({"--watch", "k7qx-m2p4", "--meet", "mqtt://example.org", "--window"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->net.watch);
  EXPECT_EQ(o->net.code, "K7QXM2P4");
  EXPECT_EQ(o->net.meet, "mqtt://example.org");
  EXPECT_EQ(o->net.role, shell::NetOptions::none);  // it plays nothing
  EXPECT_FALSE(o->net.online);
}

// A settings folder of its own and no password in the environment.
class OnlineSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("gronak-online-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "gronak");
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    ::unsetenv("GRONAK_TURN_PASSWORD");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("GRONAK_TURN_PASSWORD");
  }
  void write_conf(const std::string& text, mode_t mode) {
    const auto path = dir_ / "gronak" / "online.conf";
    std::filesystem::remove(path);
    std::ofstream out(path);
    out << text;
    out.close();
    ::chmod(path.c_str(), mode);
  }
  std::optional<netplay::online::Settings> read(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "--online");
    const auto o = parse(args, error);
    if (!o) return std::nullopt;
    return netplay::online::read_settings(o->net, error);
  }
  std::filesystem::path dir_;
};

TEST_F(OnlineSettings, URLsBecomeWhatTheClientsTake) {
  ::setenv("GRONAK_TURN_PASSWORD", "open-sesame", 1);
  std::string error;
  auto s = read({"--meet", "mqtts://meet.example.org", "--stun", "stun:203.0.113.5", "--turn", "turn:alice@turn.example.net:3479"}, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->broker.host, "meet.example.org");
  EXPECT_EQ(s->broker.port, 8883);
  EXPECT_TRUE(s->broker.tls);
  EXPECT_EQ(s->ice.stun, "stun://203.0.113.5:3478");
  EXPECT_EQ(s->ice.turn, "turn://alice:open-sesame@turn.example.net:3479");
  EXPECT_EQ(s->turn_shown, "turn:alice@turn.example.net:3479");
  s = read({}, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->meet, "mqtt://127.0.0.1:1883");  // make meet's, on this machine
  EXPECT_FALSE(s->broker.tls);
  EXPECT_TRUE(s->ice.stun.empty());
}

TEST_F(OnlineSettings, BadSettingsAreRefusedInOneLine) {
  struct Case {
    std::vector<const char*> args;
    std::string said;
  } cases[] = {
      {{"--meet", "ws://meet.example.org:9001"}, "speaks no WebSockets"},
      {{"--meet", "wss://meet.example.org"}, "speaks no WebSockets"},
      {{"--meet", "http://meet.example.org"}, "mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"},
      {{"--meet", "mqtt://meet.example.org:0"}, "mqtt://HOST[:PORT]"},
      {{"--meet", "mqtt://a b"}, "mqtt://HOST[:PORT]"},
      {{"--stun", "203.0.113.5"}, "stun:HOST[:PORT]"},
      {{"--turn", "turn:turn.example.net"}, "turn:USER@HOST[:PORT]"},
      {{"--turn", "turn:alice@turn.example.net"}, "needs a password"},
      {{"--turn-only"}, "--turn-only needs a TURN relay"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(read(c.args, error)) << c.said;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST_F(OnlineSettings, TheFileGivesWhatTheCommandLineDoesNot) {
  write_conf("# the club's meeting point\nmeet = mqtt://meet.example.org:1884\nstun = stun:203.0.113.5:3480\n"
             "turn = turn:club@turn.example.net\nturn-password = club-secret\nturn-only = yes\n",
             0600);
  std::string error;
  auto s = read({"--stun", "stun:203.0.113.9"}, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->broker.host, "meet.example.org");
  EXPECT_EQ(s->broker.port, 1884);
  EXPECT_EQ(s->ice.stun, "stun://203.0.113.9:3478");  // the command line's
  EXPECT_EQ(s->ice.turn, "turn://club:club-secret@turn.example.net:3478");
  EXPECT_TRUE(s->ice.relay_only);
  // The environment's password wins over the file's.
  ::setenv("GRONAK_TURN_PASSWORD", "from-env", 1);
  s = read({}, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->ice.turn, "turn://club:from-env@turn.example.net:3478");
}

TEST_F(OnlineSettings, APasswordOthersCanReadIsRefused) {
  write_conf("turn = turn:club@turn.example.net\nturn-password = club-secret\n", 0644);
  std::string error;
  EXPECT_FALSE(read({}, error));
  EXPECT_NE(error.find("holds a TURN password and others may read it: chmod 600"), std::string::npos) << error;
  // Without a password in it, the same file is anyone's to read.
  write_conf("meet = mqtt://meet.example.org\n", 0644);
  error.clear();
  EXPECT_TRUE(read({}, error)) << error;
}

TEST_F(OnlineSettings, ALineThatIsNoSettingIsNamed) {
  write_conf("meet = mqtt://meet.example.org\npassword = x\n", 0600);
  std::string error;
  EXPECT_FALSE(read({}, error));
  EXPECT_NE(error.find("online.conf:2: not a setting"), std::string::npos) << error;
}

}  // namespace
