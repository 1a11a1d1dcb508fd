/*
 * Turns what a host publishes about a match into signed text and back again. The way out is write,
 * which has body_of check the batch and lay it out, then signs those exact bytes. The way in is
 * open, which verifies the signature before parse_body reads a single field. Both directions end
 * in the same check, valid, and the same size limits, so a batch that one side would refuse is not
 * sent by the other. A failure is an empty string or an empty optional, with no reason given.
 */
#include "console/netplay/watch.h"

#include <array>
#include <charconv>

#include "console/netplay/meeting.h"

namespace console::net::watch {
namespace {

// Indexed by the value of Batch::Kind, so the order here must stay that of the enum; parse_body
// relies on the same two places.
constexpr std::array<std::string_view, 2> kind_names = {"batch", "recording"};
constexpr std::string_view sig_word = "sig ";

bool same_event(const replay::Event& a, const replay::Event& b) {
  return a.kind == b.kind && a.value == b.value && a.player == b.player;
}

// Decimal, as written: no sign, no leading zero, no more than fits.
bool read_number(std::string_view s, std::uint64_t& out) {
  // The largest 64-bit value has 20 digits. "0" passes and "007" does not; a 20-digit number that
  // is too large gets past here and is refused by from_chars.
  if (s.empty() || s.size() > 20 || (s.size() > 1 && s[0] == '0')) return false;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  // Stopping before the end means trailing characters: "12x" reads as 12 but is refused.
  return error == std::errc() && end == s.data() + s.size();
}

// Reads a text line by line, each "word value" in the one order written.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool line(std::string_view& out) {
    // Text after the last newline is no line: it is left where it is and the read fails.
    const std::size_t end = text_.find('\n');
    if (end == std::string_view::npos) return false;
    out = text_.substr(0, end);
    text_.remove_prefix(end + 1);
    return true;
  }
  // "word values...": the values after the word and a blank.
  bool field(std::string_view word, std::string_view& value) {
    std::string_view l;
    // The length test comes first, so that the character after the word exists when it is looked
    // at. The line is used up even when the word is wrong.
    if (!line(l) || l.size() <= word.size() || l.substr(0, word.size()) != word || l[word.size()] != ' ') return false;
    value = l.substr(word.size() + 1);
    return true;
  }
  bool numbers(std::string_view word, std::uint64_t* out, std::size_t n) {
    std::string_view value;
    if (!field(word, value)) return false;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t blank = value.find(' ');
      // A blank must be missing after the last number and only there. With n = 2, "3 5" passes,
      // "3" fails on the first turn and "3 5 7" on the second.
      if ((blank == std::string_view::npos) != (i + 1 == n)) return false;
      if (!read_number(value.substr(0, blank), out[i])) return false;
      if (blank != std::string_view::npos) value.remove_prefix(blank + 1);
    }
    return true;
  }
  // The next word of the next line, without taking it.
  bool next_is(std::string_view word) const {
    // The blank is part of the comparison, so a longer word that begins the same does not match;
    // text shorter than the word compares unequal.
    return text_.substr(0, word.size() + 1) == std::string(word) + " ";
  }
  std::string_view rest() const { return text_; }
  void skip(std::size_t n) { text_.remove_prefix(n); }

 private:
  std::string_view text_;
};

std::string point_of(const Point& p) { return std::to_string(p.events) + " " + std::to_string(p.idle); }

// What the stream's rules ask of a batch beyond its fields' forms.
bool valid(const Batch& b) {
  // Points compare by events first, then idle, so {3, 0} comes after {2, 9}. Once this has passed,
  // the subtraction of event counts below cannot wrap.
  if (b.to < b.from || b.watchers > max_watchers || b.sums.size() > max_sums) return false;
  if (b.kind == Batch::Kind::recording && b.from != Point{}) return false;
  if (b.to.events - b.from.events != b.events.size()) return false;
  // The open idle run before the batch comes again, grown, as its first event.
  if (!b.events.empty() && b.from.idle > 0 &&
      (b.events.front().kind != replay::Event::Idle || b.events.front().value < b.from.idle))
    return false;
  // A recording begins with its Versus event (a network match is a versus
  // match's recording), and has it nowhere else.
  for (std::size_t i = 0; i < b.events.size(); ++i)
    if ((b.events[i].kind == replay::Event::Versus) != (b.from.events == 0 && i == 0)) return false;
  // The range is half open: a sum may stand at `from` but not at `to`, so a batch whose two points
  // are equal can carry none.
  for (const Sum& s : b.sums)
    if (s.at < b.from || !(s.at < b.to)) return false;
  return true;
}

}  // namespace

std::string batch_topic(std::string_view code) { return meeting::topic(code, "watch/batch"); }
std::string recording_topic(std::string_view code) { return meeting::topic(code, "watch/recording"); }
std::string here_topic(std::string_view code) { return meeting::topic(code, "watch/here"); }

bool operator==(const Batch& a, const Batch& b) {
  // Equal sizes are settled here, which keeps the index below inside both vectors.
  if (a.kind != b.kind || a.seq != b.seq || a.at_ms != b.at_ms || a.from != b.from || a.to != b.to ||
      a.watchers != b.watchers || a.last != b.last || a.sums != b.sums || a.events.size() != b.events.size())
    return false;
  for (std::size_t i = 0; i < a.events.size(); ++i)
    if (!same_event(a.events[i], b.events[i])) return false;
  return true;
}

std::string body_of(const Batch& b) {
  if (!valid(b)) return "";
  std::string out(first_line);
  out += "\nkind ";
  out += kind_names[static_cast<std::size_t>(b.kind)];
  out += "\nseq " + std::to_string(b.seq) + "\nat " + std::to_string(b.at_ms);
  out += "\nfrom " + point_of(b.from) + "\nto " + point_of(b.to);
  out += "\nwatchers " + std::to_string(b.watchers) + "\nend " + (b.last ? "1" : "0") + "\n";
  for (const Sum& s : b.sums) out += "sum " + point_of(s.at) + " " + std::to_string(s.value) + "\n";
  out += "lines " + std::to_string(b.events.size()) + "\n";
  for (const replay::Event& e : b.events) out += replay::line_of(e);
  // The limit can only be tested on the finished text, and depends on the kind, as in parse_body.
  return out.size() <= (b.kind == Batch::Kind::batch ? max_batch : max_message) ? out : "";
}

std::string write(const Batch& batch, const signing::Signer& signer) {
  std::string body = body_of(batch);
  if (body.empty()) return "";
  const std::string sig = signing::to_hex(signer.sign(body));
  body.append(sig_word).append(sig).push_back('\n');
  return body;
}

std::optional<Batch> open(std::string_view message, const signing::PublicKey& key) {
  // The 200 bytes leave room for the signature line; parse_body holds the body itself to the exact
  // limit.
  if (message.size() > max_message + 200) return std::nullopt;
  // The signature is the last line, and covers all before it.
  const std::size_t last = message.size() < 2 ? std::string_view::npos : message.rfind('\n', message.size() - 2);
  if (message.empty() || message.back() != '\n' || last == std::string_view::npos) return std::nullopt;
  const std::string_view body = message.substr(0, last + 1), line = message.substr(last + 1);
  if (line.substr(0, sig_word.size()) != sig_word) return std::nullopt;
  // The line has matched the word and ends in a newline, so the length cannot go below zero.
  const auto sig = signing::from_hex(line.substr(sig_word.size(), line.size() - sig_word.size() - 1));
  if (!sig || !signing::verify(body, *sig, key)) return std::nullopt;
  return parse_body(body);
}

std::optional<Batch> parse_body(std::string_view body) {
  if (body.size() > max_message) return std::nullopt;
  Lines in(body);
  std::string_view l;
  if (!in.line(l) || l != first_line || !in.field("kind", l)) return std::nullopt;
  Batch b;
  if (l == kind_names[0])
    b.kind = Batch::Kind::batch;
  else if (l == kind_names[1])
    b.kind = Batch::Kind::recording;
  else
    return std::nullopt;
  if (b.kind == Batch::Kind::batch && body.size() > max_batch) return std::nullopt;
  std::uint64_t n[3];
  if (!in.numbers("seq", &b.seq, 1) || !in.numbers("at", &b.at_ms, 1)) return std::nullopt;
  if (!in.numbers("from", n, 2)) return std::nullopt;
  b.from = {n[0], n[1]};
  if (!in.numbers("to", n, 2)) return std::nullopt;
  b.to = {n[0], n[1]};
  // Bounded while still 64 bits wide, so that the narrowing below loses nothing.
  if (!in.numbers("watchers", n, 1) || n[0] > max_watchers) return std::nullopt;
  b.watchers = static_cast<std::uint32_t>(n[0]);
  if (!in.numbers("end", n, 1) || n[0] > 1) return std::nullopt;
  b.last = n[0] == 1;
  // The number of sums is not announced: they end at the first line with another word, and one
  // beyond max_sums refuses the whole body.
  while (in.next_is("sum")) {
    if (b.sums.size() == max_sums || !in.numbers("sum", n, 3) || n[2] > UINT32_MAX) return std::nullopt;
    b.sums.push_back({{n[0], n[1]}, static_cast<std::uint32_t>(n[2])});
  }
  std::uint64_t count = 0;
  if (!in.numbers("lines", &count, 1) || count > replay::max_recording_bytes / 2) return std::nullopt;
  // The lines are the rest, exactly `count` of them, read by the
  // recordings' own parser, which bounds and checks each.
  const std::string_view lines = in.rest();
  std::size_t newlines = 0;
  for (const char c : lines) newlines += c == '\n';
  // For a count of 2, "a\nb\n" passes, while "a\nb\nc" has the right number of newlines but an
  // unfinished line.
  if (newlines != count || (count > 0 && lines.back() != '\n') || (count == 0 && !lines.empty())) return std::nullopt;
  // The parser is given a whole recording. A batch from the start brings its own versus line; any
  // other gets one added, which is erased again after parsing.
  const bool from_start = b.from.events == 0 && count > 0;
  std::string text(replay::versus_header);
  text += from_start ? "\n" : "\nversus\n";
  text += lines;
  std::string error;
  auto events = replay::parse(text, "batch", error);
  if (!events) return std::nullopt;
  if (!from_start) events->erase(events->begin());
  b.events = std::move(*events);
  if (!valid(b)) return std::nullopt;
  // Nothing read loosely: the lines are exactly those the events write
  // (no comment, no blank, no other spelling of a number).
  std::string again;
  for (const replay::Event& e : b.events) again += replay::line_of(e);
  if (again != lines) return std::nullopt;
  return b;
}

std::string write_here(std::string_view id) {
  return std::string(first_line) + "\nkind here\nid " + std::string(id) + "\n";
}

std::optional<std::string> parse_here(std::string_view message) {
  const std::string_view head = "gronak-watch 1\nkind here\nid ";
  // The 17 is the id's 16 digits and the newline. The head must stay in step with what write_here
  // writes.
  if (message.size() != head.size() + 17 || message.substr(0, head.size()) != head || message.back() != '\n')
    return std::nullopt;
  const std::string_view id = message.substr(head.size(), 16);
  for (const char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return std::string(id);
}

}  // namespace console::net::watch
