/*
 * Turns each kind of message into a packet of bytes and back. An encode call empties the caller's
 * buffer, then writes the magic byte, the kind byte and the fields; parse checks the first two,
 * reads the fields and hands the message to the Receiver only if the packet held exactly that.
 * Nothing in a packet names its fields, so each write and the read for the same message must keep
 * the same order and widths. Numbers go low byte first, whatever the machine's own order.
 */
#include "shell/netplay/protocol.h"


namespace netplay {
namespace {

// The kind byte of each message.
enum Kind : std::uint8_t { hello = 1, welcome, refuse, inputs, ping, pong, checksum, goodbye };

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& to) : out(to) { out.clear(); }
  void u8(std::uint8_t v) { out.push_back(v); }
  void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
  void u16(std::uint16_t v) {
    // The cast keeps the low eight bits: 0x1234 goes out as 34, then 12.
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void text(const std::string& s) {
    // The length has one byte, so it matches what follows only up to 255 characters; the reader
    // takes 1 to max_version_length.
    u8(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t>& out;
};

// Reads fields off the front of a packet; once a read fails every later one
// fails too, so a parse checks once, at the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t u8() {
    // A read past the end gives 0 and moves nothing, so callers need no check of their own before
    // using the value.
    if (at_ >= bytes_.size()) {
      ok_ = false;
      return 0;
    }
    return bytes_[at_++];
  }
  std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  std::uint16_t u16() {
    // The low byte is read in a statement of its own: within one expression the two calls could
    // run in either order.
    const std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | u8() << 8);
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | static_cast<std::uint32_t>(u16()) << 16;
  }
  std::string text() {
    const std::size_t n = u8();
    // at_ never passes the size, so the subtraction cannot wrap. An empty text fails too.
    if (n == 0 || n > max_version_length || bytes_.size() - at_ < n) ok_ = false;
    if (!ok_) return {};
    std::string s(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
    at_ += n;
    // Only '!' to '~' pass. A byte above 127 fails whether char is signed (it is negative) or not
    // (it is above '~').
    for (const char c : s)
      if (c <= ' ' || c > '~') ok_ = false;
    return s;
  }
  void fail() { ok_ = false; }
  // Every byte read, and not one more there.
  bool whole() const { return ok_ && at_ == bytes_.size(); }

 private:
  // A view, not a copy: the packet must outlive the reader.
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

void write(Writer& w, const Hello& m) {
  w.u16(m.protocol);
  w.u8(m.input_delay);
  w.text(m.version);
}
void write(Writer& w, const Welcome& m) {
  w.u16(m.protocol);
  w.u8(m.input_delay);
  w.u32(m.seed);
  w.u16(m.speed);
  w.text(m.version);
}
void write(Writer& w, const Refuse& m) {
  w.u16(m.protocol);
  w.text(m.version);
}
void write(Writer& w, const Inputs& m) {
  w.u32(m.have);
  w.u32(m.frame);
  w.i8(m.advantage);
  w.u32(m.first);
  w.u8(static_cast<std::uint8_t>(m.presses.size()));
  // Counted ahead, as the number of keys stands before the list of them.
  std::uint8_t keys = 0;
  for (const Press& p : m.presses) keys = static_cast<std::uint8_t>(keys + (p.kind != Press::none));
  w.u8(keys);
  // Only real presses are written, three bytes each. For none, plain 65, none, extended 72 the
  // count is 4, the keys 2, and the list holds offset 1 with 65 and offset 3 with 72.
  for (std::size_t i = 0; i < m.presses.size(); ++i) {
    if (m.presses[i].kind == Press::none) continue;
    w.u8(static_cast<std::uint8_t>(i));
    w.u8(m.presses[i].kind);
    w.u8(m.presses[i].code);
  }
}
void write(Writer& w, const Ping& m) { w.u32(m.stamp); }
void write(Writer& w, const Pong& m) { w.u32(m.stamp); }
void write(Writer& w, const Checksum& m) {
  w.u32(m.frame);
  w.u32(m.sum);
}
void write(Writer& w, const Goodbye& m) { w.u8(m.reason); }

Hello read_hello(Reader& r) {
  Hello m;
  m.protocol = r.u16();
  m.input_delay = r.u8();
  m.version = r.text();
  return m;
}
Welcome read_welcome(Reader& r) {
  Welcome m;
  m.protocol = r.u16();
  m.input_delay = r.u8();
  m.seed = r.u32();
  m.speed = r.u16();
  m.version = r.text();
  return m;
}
Refuse read_refuse(Reader& r) {
  Refuse m;
  m.protocol = r.u16();
  m.version = r.text();
  return m;
}
Inputs read_inputs(Reader& r) {
  Inputs m;
  m.have = r.u32();
  m.frame = r.u32();
  m.advantage = r.i8();
  m.first = r.u32();
  const std::size_t count = r.u8();
  const std::size_t keys = r.u8();
  // Checked before the resize, so a packet cannot ask for more than max_carried presses.
  if (count > max_carried || keys > count) {
    r.fail();
    return m;
  }
  // Offsets the packet does not list keep a default Press.
  m.presses.resize(count);
  // One below the first offset, so that 0 is accepted. With a count of 4, offsets 1, 3 pass; 3, 1
  // and 1, 1 fail at the second, and 4 fails at once.
  int last = -1;
  for (std::size_t k = 0; k < keys; ++k) {
    const int offset = r.u8();
    const std::uint8_t kind = r.u8();
    const std::uint8_t code = r.u8();
    // Rising offsets inside the run, each a key of a kind we know.
    if (offset <= last || offset >= static_cast<int>(count) || (kind != Press::plain && kind != Press::extended)) {
      r.fail();
      return m;
    }
    last = offset;
    m.presses[static_cast<std::size_t>(offset)] = {static_cast<Press::Kind>(kind), code};
  }
  return m;
}
Ping read_ping(Reader& r) { return {r.u32()}; }
Pong read_pong(Reader& r) { return {r.u32()}; }
Checksum read_checksum(Reader& r) {
  Checksum m;
  m.frame = r.u32();
  m.sum = r.u32();
  return m;
}
Goodbye read_goodbye(Reader& r) {
  const std::uint8_t reason = r.u8();
  // Tested before the cast below; a reason numbered above desync is refused, so adding one there
  // means moving this bound.
  if (reason > Goodbye::desync) r.fail();
  return {static_cast<Goodbye::Reason>(reason)};
}

template <class M>
void encoded(Kind kind, const M& m, std::vector<std::uint8_t>& out) {
  Writer w(out);
  w.u8(magic);
  w.u8(kind);
  write(w, m);
}

// Reads one message of its kind and, when the packet was exactly that,
// hands it on.
template <class M>
bool hand(Reader& r, M (*read)(Reader&), Receiver& to) {
  // The reader passed in fixes M, and M picks the Receiver's overload. A short packet or one with
  // bytes left over never reaches it.
  const M m = read(r);
  if (!r.whole()) return false;
  to.on(m);
  return true;
}

}  // namespace

void encode(const Hello& m, std::vector<std::uint8_t>& out) { encoded(hello, m, out); }
void encode(const Welcome& m, std::vector<std::uint8_t>& out) { encoded(welcome, m, out); }
void encode(const Refuse& m, std::vector<std::uint8_t>& out) { encoded(refuse, m, out); }
void encode(const Inputs& m, std::vector<std::uint8_t>& out) { encoded(inputs, m, out); }
void encode(const Ping& m, std::vector<std::uint8_t>& out) { encoded(ping, m, out); }
void encode(const Pong& m, std::vector<std::uint8_t>& out) { encoded(pong, m, out); }
void encode(const Checksum& m, std::vector<std::uint8_t>& out) { encoded(checksum, m, out); }
void encode(const Goodbye& m, std::vector<std::uint8_t>& out) { encoded(goodbye, m, out); }

bool parse(std::span<const std::uint8_t> packet, Receiver& to) {
  Reader r(packet);
  if (r.u8() != magic) return false;
  // Kinds start at 1, so the 0 read from a packet that ends too soon matches no case.
  switch (r.u8()) {
    case hello: return hand(r, read_hello, to);
    case welcome: return hand(r, read_welcome, to);
    case refuse: return hand(r, read_refuse, to);
    case inputs: return hand(r, read_inputs, to);
    case ping: return hand(r, read_ping, to);
    case pong: return hand(r, read_pong, to);
    case checksum: return hand(r, read_checksum, to);
    case goodbye: return hand(r, read_goodbye, to);
    default: return false;
  }
}

}  // namespace netplay
