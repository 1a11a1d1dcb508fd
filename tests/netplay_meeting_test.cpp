// The messages two GRONAKs leave for each other at the meeting point of an
// online match, and the codes that name them.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/netplay/meeting.h"

namespace {

namespace meet = console::net::meeting;
using Kind = meet::Message::Kind;

// The lines end in "\r\n", but a message is itself lines ended by "\n". That is why the sdp
// travels as base64, on a single line of its own.
const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\na=candidate:1 1 UDP 2122260223 203.0.113.7 40000 typ host\r\n";

// The three kinds differ in which fields they fill. An offer has an sdp and names nobody; an
// answer has both, its fourth field being the id of the offer it replies to; a full message has
// neither. The refusals further down hold parse to the same rules.
meet::Message offer() { return {Kind::offer, "1.0.0", "0123456789abcdef", "", sdp, ""}; }
meet::Message answer() { return {Kind::answer, "1.0.0", "fedcba9876543210", "0123456789abcdef", sdp, ""}; }
meet::Message full() { return {Kind::full, "1.0.0", "0123456789abcdef", "", "", ""}; }

TEST(MeetingCode, IsTwoGroupsOfFourFromTheAlphabetWithoutLookAlikes) {
  std::array<std::uint8_t, 8> random{};
  // The sum passes 255 from i = 2 on, and the cast wraps it: 200, 237, then 274 becomes 18. The
  // eight bytes are fixed and all differ, so a failure repeats.
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>(i * 37 + 200);
  const std::string code = meet::make_code(random);
  ASSERT_EQ(code.size(), 9u);
  EXPECT_EQ(code[4], '-');
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (i == 4) continue;
    EXPECT_NE(meet::alphabet.find(code[i]), std::string_view::npos) << code;
  }
  for (char look_alike : std::string("ILO01"))
    EXPECT_EQ(meet::alphabet.find(look_alike), std::string_view::npos) << look_alike;
  // read_code gives back the eight characters without the dash, the form topic and show_code take.
  EXPECT_EQ(meet::read_code(code), code.substr(0, 4) + code.substr(5));
}

TEST(MeetingCode, IsReadAsAPlayerTypesIt) {
  struct Case {
    const char* typed;
    std::optional<std::string> read;
  };
  // Case, outer blanks and a left-out dash are forgiven. A dash in another place, a doubled one or
  // another separator is not, and a look-alike such as O or 1 is refused rather than turned into a
  // guess.
  const Case cases[] = {
      {"K7QX-M2P4", "K7QXM2P4"}, {"k7qx-m2p4", "K7QXM2P4"}, {"K7QXM2P4", "K7QXM2P4"},
      {"  K7QX-M2P4 ", "K7QXM2P4"}, {"K7QX-M2P", std::nullopt},  {"K7QX-M2P44", std::nullopt},
      {"K7Q-XM2P4", std::nullopt}, {"K7QX-M2PO", std::nullopt},  {"K7QX-M2P1", std::nullopt},
      {"", std::nullopt},          {"K7QX--M2P4", std::nullopt}, {"K7QX/M2P4", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(meet::read_code(c.typed), c.read) << '"' << c.typed << '"';
  EXPECT_EQ(meet::topic("K7QXM2P4", "offer"), "gronak/1/K7QXM2P4/offer");
  EXPECT_EQ(meet::show_code("K7QXM2P4"), "K7QX-M2P4");
}

TEST(MeetingMessage, IsWrittenAsTextAndReadBackTheSame) {
  EXPECT_EQ(meet::write(full()), "gronak-meet 1\nkind full\ngame 1.0.0\nid 0123456789abcdef\n");
  // The five bytes of this sdp make eight base64 characters, one of them padding. The "to" and
  // "sdp" lines are written only when there is something to put in them: the full message above
  // has neither.
  EXPECT_EQ(meet::write({Kind::answer, "1.0.0", "fedcba9876543210", "0123456789abcdef", "v=0\r\n", ""}),
            "gronak-meet 1\nkind answer\ngame 1.0.0\nid fedcba9876543210\nto 0123456789abcdef\nsdp dj0wDQo=\n");
  for (const meet::Message& m : {offer(), answer(), full()}) EXPECT_EQ(meet::parse(meet::write(m)), m);
  // Keys in another order read the same.
  EXPECT_EQ(meet::parse("gronak-meet 1\nid 0123456789abcdef\ngame 1.0.0\nkind full\n"), full());
}

TEST(MeetingMessage, AnythingButAWholeAndExactMessageIsRefused) {
  const std::string good = meet::write(answer());
  // Most cases break one rule of an otherwise good message, so each needs its own check. "AAEC",
  // for one, is well-formed base64, and only a look at the decoded bytes can refuse it. The huge
  // one grows inside its last line and still ends in a newline.
  const std::string cases[] = {
      "",
      "\n",
      "gronak-meet 2\nkind full\ngame 1.0.0\nid 0123456789abcdef\n",        // another version of the messages
      "gronak-meet 1\nkind full\ngame 1.0.0\nid 0123456789abcdef",          // cut short
      "gronak-meet 1\nkind full\ngame 1.0.0\nid 0123456789abcdef\n\n",      // an empty line
      "gronak-meet 1\nkind full\ngame 1.0.0\nid 0123456789ABCDEF\n",        // not lower case
      "gronak-meet 1\nkind full\ngame 1.0.0\nid 0123456789abcde\n",         // one digit short
      "gronak-meet 1\nkind full\ngame 1.0.0\nid 0123456789abcdef\nid 0123456789abcdef\n",  // a key twice
      "gronak-meet 1\nkind full\ngame 1.0.0\nid 0123456789abcdef\nname x\n",  // a key unknown
      "gronak-meet 1\nkind fight\ngame 1.0.0\nid 0123456789abcdef\n",       // a kind unknown
      "gronak-meet 1\ngame 1.0.0\nid 0123456789abcdef\n",                   // no kind
      "gronak-meet 1\nkind full\ngame 1 0\nid 0123456789abcdef\n",          // a blank in the version
      "gronak-meet 1\nkind full\ngame 1.0.0\nid 0123456789abcdef\nsdp dj0wDQo=\n",  // full with an offer
      "gronak-meet 1\nkind offer\ngame 1.0.0\nid 0123456789abcdef\n",       // an offer without one
      "gronak-meet 1\nkind offer\ngame 1.0.0\nid 0123456789abcdef\nto 0123456789abcdef\nsdp dj0wDQo=\n",
      "gronak-meet 1\nkind answer\ngame 1.0.0\nid fedcba9876543210\nsdp dj0wDQo=\n",  // answers nobody
      "gronak-meet 1\nkind offer\ngame 1.0.0\nid 0123456789abcdef\nsdp dj0wDQo\n",   // not base64
      "gronak-meet 1\nkind offer\ngame 1.0.0\nid 0123456789abcdef\nsdp dj=wDQo=\n",  // '=' inside
      "gronak-meet 1\nkind offer\ngame 1.0.0\nid 0123456789abcdef\nsdp AAEC\n",      // control bytes
      std::string(good).insert(good.size() - 1, std::string(meet::max_message, 'A')),  // huge
  };
  for (const std::string& c : cases) EXPECT_FALSE(meet::parse(c)) << '"' << c << '"';
  // The huge case is built from this message, so it must be good by itself for that refusal to
  // mean anything.
  EXPECT_TRUE(meet::parse(good));
}

TEST(MeetingMessage, WhatCouldNotBeReadBackIsNotWritten) {
  meet::Message too_long = offer();
  // One byte over the limit, in an offer that is otherwise good.
  too_long.sdp.assign(meet::max_sdp + 1, 'a');
  meet::Message bad_id = full();
  bad_id.id = "me";
  // The empty text stands for a failure, and parse refuses it too, as the first case of the test
  // above shows.
  for (const meet::Message& m : {too_long, bad_id}) EXPECT_EQ(meet::write(m), "");
}

}  // namespace
