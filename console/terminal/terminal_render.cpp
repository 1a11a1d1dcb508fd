#include "console/terminal/terminal_render.h"

#include <algorithm>
#include <string_view>

#include "console/language/catalogue.h"
#include "console/keymap.h"

namespace console::term {
namespace {

struct Border {
  const char *top_left, *top_right, *bottom_left, *bottom_right, *horizontal, *vertical;
};
constexpr Border unicode_border = {"\u250c", "\u2510", "\u2514", "\u2518", "\u2500", "\u2502"};
constexpr Border ascii_border = {"+", "+", "+", "+", "-", "|"};

// Dark pixels of a 2 x 4 block, 0 to 8, to a shade from light to dark.
constexpr char ascii_shades[] = " ..::=*##";
// A text cell's shade, 0 to 4, as a terminal shows it.
constexpr const char* cell_shades_utf8[] = {" ", "\u2591", "\u2592", "\u2593", "\u2588"};
constexpr const char* cell_shades_ascii[] = {" ", ".", ":", "*", "#"};

// Braille dot bits by position in the 2 x 4 cell: column 0 holds dots 1, 2,
// 3 and 7; column 1 dots 4, 5, 6 and 8.
constexpr unsigned braille_bits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

struct ModeSize {
  Mode mode;
  Size inner;
};
constexpr ModeSize mode_sizes[] = {
    {Mode::text, {columns, rows}},
    {Mode::half_blocks, {lcd_width, lcd_height / 2}},
    {Mode::braille, {lcd_width / 2, lcd_height / 4}},
    {Mode::ascii_shades, {lcd_width / 2, lcd_height / 4}},
    {Mode::cell_shades, {columns, rows}},
};

bool fits(Size need, Size have) { return have.width >= need.width && have.height >= need.height; }

std::string repeat(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string picture_row(const Display& display, Mode mode, int y, bool utf8) {
  const int width = inner_size(mode).width;
  std::string out;
  for (int x = 0; x < width; ++x) {
    switch (mode) {
      case Mode::text:
        out += glyph_for(display.text.at(x + 1, y + 1), utf8);
        break;
      case Mode::half_blocks:
        out += half_block_at(display.lcd, x, y);
        break;
      case Mode::braille: {
        const char32_t c = braille_at(display.lcd, x, y);
        // An empty braille cell shows dots in some fonts: a blank never does.
        out += c == 0x2800 ? std::string(" ") : utf8_of(c);
        break;
      }
      case Mode::ascii_shades:
        out += ascii_shade_at(display.lcd, x, y);
        break;
      case Mode::cell_shades: {
        const int shade = cell_shade_at(display.lcd, x, y);
        out += utf8 ? cell_shades_utf8[shade] : cell_shades_ascii[shade];
        break;
      }
    }
  }
  return out;
}

}  // namespace

std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string half_block_at(const Lcd& lcd, int x, int cy) {
  const bool top = lcd.pixel(x, 2 * cy);
  const bool bottom = lcd.pixel(x, 2 * cy + 1);
  if (top && bottom) return "\u2588";
  if (top) return "\u2580";
  if (bottom) return "\u2584";
  return " ";
}

char32_t braille_at(const Lcd& lcd, int cx, int cy) {
  unsigned bits = 0;
  for (int dy = 0; dy < 4; ++dy)
    for (int dx = 0; dx < 2; ++dx)
      if (lcd.pixel(2 * cx + dx, 4 * cy + dy)) bits |= braille_bits[dy][dx];
  return static_cast<char32_t>(0x2800 + bits);
}

char ascii_shade_at(const Lcd& lcd, int cx, int cy) {
  int dark = 0;
  for (int dy = 0; dy < 4; ++dy)
    for (int dx = 0; dx < 2; ++dx) dark += lcd.pixel(2 * cx + dx, 4 * cy + dy) ? 1 : 0;
  return ascii_shades[dark];
}

int cell_shade_at(const Lcd& lcd, int cx, int cy) {
  const int x0 = cx * lcd_width / columns, x1 = (cx + 1) * lcd_width / columns;
  const int y0 = cy * lcd_height / rows, y1 = (cy + 1) * lcd_height / rows;
  int dark = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) dark += lcd.pixel(x, y) ? 1 : 0;
  if (dark == 0) return 0;
  // Strokes of a line drawing cover little of a cell: the shades darken by
  // doubling steps (an eighth, a quarter, a half) so that they still show.
  const int eighths = dark * 8 / ((x1 - x0) * (y1 - y0));
  int shade = 1;
  for (const int step : {1, 2, 4}) shade += eighths >= step ? 1 : 0;
  return shade;
}

Size inner_size(Mode mode) {
  for (const ModeSize& m : mode_sizes)
    if (m.mode == mode) return m.inner;
  return mode_sizes[0].inner;
}

Size frame_size(Mode mode) {
  const Size inner = inner_size(mode);
  return {inner.width + 2, inner.height + 2};
}

Size smallest_window() { return frame_size(Mode::text); }

Mode mode_for(const Display& display, bool utf8, Size have) {
  if (!display.showing_bitmap) return Mode::text;
  // Finest first; the last always fits where the text screen does.
  const Mode utf8_modes[] = {Mode::half_blocks, Mode::braille, Mode::cell_shades};
  const Mode ascii_modes[] = {Mode::ascii_shades, Mode::cell_shades};
  const auto pick = [&](const auto& modes) {
    for (const Mode m : modes)
      if (fits(frame_size(m), have)) return m;
    return Mode::cell_shades;
  };
  return utf8 ? pick(utf8_modes) : pick(ascii_modes);
}

std::vector<std::string> framed_lines(const Display& display, Mode mode, bool utf8) {
  const Border& b = utf8 ? unicode_border : ascii_border;
  const Size inner = inner_size(mode);
  std::vector<std::string> lines;
  lines.push_back(b.top_left + repeat(b.horizontal, inner.width) + b.top_right);
  for (int y = 0; y < inner.height; ++y)
    lines.push_back(b.vertical + picture_row(display, mode, y, utf8) + b.vertical);
  lines.push_back(b.bottom_left + repeat(b.horizontal, inner.width) + b.bottom_right);
  return lines;
}

std::vector<std::string> too_small_lines(Size need, Size have, bool utf8) {
  const std::string by = utf8 ? "\u00d7" : "x";
  const std::string lines[] = {
      tr(M_("Trop petit")),
      fill(tr(M_("il faut %s")), {std::to_string(need.width) + by + std::to_string(need.height)}),
      fill(tr(M_("il y a %s")), {std::to_string(have.width) + by + std::to_string(have.height)}),
  };
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    // Cut to the width, a whole character at a time.
    std::string cut;
    int cells = 0;
    for (const char ch : l) {
      const bool starts_character = (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      if (starts_character && cells++ == have.width) break;
      cut += ch;
    }
    out.push_back(cut);
  }
  return out;
}

int cells_of(const std::string& line) {
  int cells = 0;
  for (const char ch : line) cells += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
  return cells;
}

namespace {

// `legend` wrapped between its entries into at most `rows` lines of at most
// `width` cells, or nothing; a newline in it begins a line.
std::vector<std::string> wrapped(std::string_view rest, int width, int rows) {
  std::vector<std::string> lines;
  bool new_line = true;  // the next entry begins a line of the legend's own
  while (!rest.empty()) {
    const std::size_t gap = rest.find_first_of(" \n");
    const std::string_view entry = rest.substr(0, gap);
    const bool breaks = gap != std::string_view::npos && rest[gap] == '\n';
    rest = gap == std::string_view::npos ? std::string_view() : rest.substr(gap + 1);
    const bool joins = !new_line && !lines.empty();
    new_line = breaks;
    if (joins && static_cast<int>(lines.back().size() + 1 + entry.size()) <= width)
      lines.back().append(" ").append(entry);
    else
      lines.emplace_back(entry);
    if (static_cast<int>(lines.back().size()) > width || static_cast<int>(lines.size()) > rows) return {};
  }
  return lines;
}

}  // namespace

std::vector<std::string> legend_lines(int width, int rows, Keys keys, int players) {
  if (keys == Keys::playback) return wrapped(tr(playback_legend), width, rows);
  const std::string calculator = legend_for(players);
  if (keys == Keys::game) {
    const auto all = wrapped(calculator + " " + tr(session_legend), width, rows);
    if (!all.empty()) return all;
  }
  const auto alone = wrapped(calculator, width, rows);
  if (!alone.empty() || players != 2) return alone;
  // Too few rows for a versus match's three lines: the players' own keys,
  // which nobody can guess, before the keys they share, which are the game's.
  return wrapped(calculator.substr(0, calculator.rfind('\n')), width, rows);
}

std::vector<Piece> window_pieces(const Display& display, bool utf8, Size have, std::string_view notice,
                                 std::string_view status, Keys keys, int players) {
  std::vector<Piece> pieces;
  if (!fits(smallest_window(), have)) {
    const auto notice = too_small_lines(smallest_window(), have, utf8);
    const int top = std::max(0, (have.height - static_cast<int>(notice.size())) / 2);
    for (std::size_t i = 0; i < notice.size() && top + static_cast<int>(i) < have.height; ++i)
      pieces.push_back({top + static_cast<int>(i), 0, notice[i], false});
    return pieces;
  }
  const Mode mode = mode_for(display, utf8, have);
  const Size frame = frame_size(mode);
  const int rows_left = have.height - frame.height;
  std::vector<std::string> legend;
  if (!status.empty() && rows_left > 0 && cells_of(std::string(status)) <= have.width) {
    // What a playback is doing comes first; its keys where there is room.
    legend = legend_lines(have.width, rows_left - 1, keys, players);
    legend.insert(legend.begin(), std::string(status));
  } else {
    legend = legend_lines(have.width, rows_left, keys, players);
  }
  // Where a row is left but no legend fits, it stays for the notices, so that
  // none moves the frame when it comes.
  if (legend.empty() && rows_left > 0) legend.emplace_back();
  if (!notice.empty() && !legend.empty() && cells_of(std::string(notice)) <= have.width) {
    legend.assign(legend.size(), std::string());
    legend.front() = notice;
  }
  const int top = (have.height - frame.height - static_cast<int>(legend.size())) / 2;
  const int left = (have.width - frame.width) / 2;
  int row = top;
  for (std::string& line : framed_lines(display, mode, utf8))
    pieces.push_back({row++, left, std::move(line), true});
  for (const std::string& line : legend)
    pieces.push_back({row++, (have.width - cells_of(line)) / 2, line, false});
  return pieces;
}

}  // namespace console::term
