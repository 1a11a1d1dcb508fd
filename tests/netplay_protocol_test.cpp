// The network match's packets: every message comes back as it was sent, and
// anything that is not exactly one message is refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/netplay/protocol.h"
#include "tests/net/messages.h"

namespace {

using netplay::Press;
using testing_support::encode;
using testing_support::Message;
using testing_support::parsed;
using Bytes = std::vector<std::uint8_t>;

// Both the round trip and the cutting test walk this list, so a kind left out of it is checked by
// neither. Inputs stands here three times for its edges: keys with gaps between them and a
// negative advantage, no tick at all, and as many ticks as a packet may carry, each with a key.
// Values such as 4000000000 and 0xFFFFFFFF would come back changed if a field were read as signed
// 32 bits.
const Message every_kind[] = {
    netplay::Hello{netplay::protocol_version, 3, "1.0.0"},
    netplay::Welcome{netplay::protocol_version, 2, 4000000000u, 250, "1.0.0"},
    netplay::Refuse{netplay::protocol_version, "1.2.3-rc1"},
    netplay::Inputs{70, 72, -9, 68,
                    {Press{}, Press{Press::plain, 29}, Press{}, Press{Press::extended, 77}, Press{Press::plain, 255}}},
    netplay::Inputs{0, 0, 0, 0, {}},
    netplay::Inputs{1, 2, 127, 3, std::vector<Press>(netplay::max_carried, Press{Press::plain, 58})},
    netplay::Ping{123456},
    netplay::Pong{0xFFFFFFFFu},
    netplay::Checksum{64, 0xDEADBEEF},
    netplay::Goodbye{netplay::Goodbye::desync},
};

TEST(NetplayProtocol, EveryMessageComesBackAsItWasSent) {
  for (const Message& m : every_kind) {
    // The next line dereferences the result, so a refused packet has to stop the test here.
    const auto back = parsed(encode(m));
    ASSERT_TRUE(back) << "kind " << m.index();
    EXPECT_EQ(*back, m) << "kind " << m.index();
  }
}

TEST(NetplayProtocol, InputsCarryOnlyTheTicksThatHaveAKey) {
  // Forty ticks without a key cost nothing: the packet stays at 17 bytes, the header and two
  // counts. Each key would add three bytes, for its offset, kind and code.
  const Bytes bytes = netplay::encode(netplay::Inputs{5, 6, 0, 7, std::vector<Press>(40)});
  EXPECT_EQ(bytes.size(), 2u + 4 + 4 + 1 + 4 + 1 + 1);
}

TEST(NetplayProtocol, APacketCutShortOrWithABytePastItsEndIsRefused) {
  for (const Message& m : every_kind) {
    const Bytes whole = encode(m);
    // Starts at 0, so the empty packet is refused as well as each shorter beginning of the
    // message.
    for (std::size_t n = 0; n < whole.size(); ++n)
      EXPECT_FALSE(parsed(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))))
          << "kind " << m.index() << " cut to " << n;
    Bytes longer = whole;
    longer.push_back(0);
    EXPECT_FALSE(parsed(longer)) << "kind " << m.index();
  }
}

// Works on its own copy, so the good packet can serve again and calls can be nested to change two
// bytes. An offset past the end throws instead of writing outside the packet.
Bytes with(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}

TEST(NetplayProtocol, FieldsOutsideTheirRangeAreRefused) {
  const Bytes hello = netplay::encode(netplay::Hello{netplay::protocol_version, 2, "1.0.0"});
  // magic, kind, then inputs' have, frame, advantage, first, count, keys, and
  // the keys' offset, kind and code.
  const Bytes inputs = netplay::encode(
      netplay::Inputs{1, 1, 0, 1, {Press{Press::plain, 1}, Press{}, Press{Press::extended, 72}}});
  // 2 + 4 + 4 + 1 + 4 puts the count at 15. The second key follows the first three bytes later
  // because the empty tick between them is not sent; its offset byte holds 2.
  constexpr std::size_t count = 15, keys = 16, key1 = 17, key2 = 20;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Raising the count leaves the packet's length right, since empty ticks take no bytes, so only
  // the limit can refuse it. With three ticks the offsets run from 0 to 2 and must rise strictly.
  const Case cases[] = {
      {"nothing", {}},
      {"another magic", with(hello, 0, 0x47)},
      {"no such kind", with(hello, 1, 0)},
      {"no such kind past the last", with(hello, 1, 9)},
      {"an empty version", [&] {
         Bytes b(hello.begin(), hello.begin() + 5);
         b.push_back(0);
         return b;
       }()},
      {"a version with a blank", with(hello, 7, ' ')},
      {"a version with a control byte", with(hello, 7, '\n')},
      {"a version with a byte past ASCII", with(hello, 7, 0xC3)},
      {"a version longer than its length", with(hello, 5, 6)},
      {"more ticks than a packet carries", with(inputs, count, netplay::max_carried + 1)},
      {"more keys than ticks", with(inputs, keys, 4)},
      {"a key past the ticks", with(inputs, key2, 3)},
      {"keys out of order", with(with(inputs, key1, 2), key2, 0)},
      {"the same tick twice", with(inputs, key2, 0)},
      {"a key of no kind", with(inputs, key1 + 1, 0)},
      {"a key of an unknown kind", with(inputs, key1 + 1, 3)},
      {"a goodbye for no reason we know", {netplay::magic, 8, 2}},
  };
  for (const Case& c : cases) EXPECT_FALSE(parsed(c.bytes)) << c.what;
  // The first five bytes come before the version's length. Accepting 32 characters also shows that
  // packets built by hand this way are well formed, so 33 is refused for its length alone.
  const Bytes longest(hello.begin(), hello.begin() + 5);
  Bytes thirty_two = longest;
  thirty_two.push_back(32);
  thirty_two.insert(thirty_two.end(), 32, 'v');
  EXPECT_TRUE(parsed(thirty_two));
  Bytes thirty_three = longest;
  thirty_three.push_back(33);
  thirty_three.insert(thirty_three.end(), 33, 'v');
  EXPECT_FALSE(parsed(thirty_three));
}

}  // namespace
