#include "shell/qevmovie/generator/logo.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace qevgen {
namespace {

// A point of the logo's plane: x to the right of the axis, y down from the
// letters' tops, both in pixels of the front view.
struct Point {
  double x, y;
};
using Outline = std::vector<Point>;  // closed: the last point joins the first

constexpr double deg = std::numbers::pi / 180.0;

// The eye is level with the tops of the letters, so the tops stay on one row
// however far the logo turns; the axis is the screen's middle column line.
constexpr double axis_column = Picture::width / 2.0;
constexpr double top_row = 1.5;

Point on_ellipse(double cx, double cy, double rx, double ry, double degrees) {
  return {cx + rx * std::cos(degrees * deg), cy + ry * std::sin(degrees * deg)};
}

Outline ellipse(double cx, double cy, double rx, double ry, int steps) {
  Outline o;
  for (int i = 0; i < steps; ++i) o.push_back(on_ellipse(cx, cy, rx, ry, 360.0 * i / steps));
  return o;
}

// The Q: a ring whose outer edge breaks at the lower right into a tail that
// slants down and ends on a line below the other letters.
std::vector<Outline> letter_q() {
  constexpr double cx = -39, cy = 20, rx = 19.5, ry = 20;
  constexpr double tail_from = 70, tail_to = 40;  // where the tail leaves the ring
  constexpr double tail_dx = 0.5, tail_end = 44;  // slant, and the row it ends on
  Outline outer;
  constexpr int steps = 32;
  for (int i = 0; i <= steps; ++i) {
    const double a = tail_from + (360.0 - (tail_from - tail_to)) * i / steps;
    outer.push_back(on_ellipse(cx, cy, rx, ry, a));
  }
  const Point right = outer.back(), left = outer.front();
  outer.push_back({right.x + tail_dx * (tail_end - right.y), tail_end});
  outer.push_back({left.x + tail_dx * (tail_end - left.y), tail_end});
  return {outer, ellipse(cx, cy, 12, 13.5, 24)};
}

std::vector<Outline> letter_e() {
  return {{{-14, 0}, {14, 0}, {14, 7}, {-6, 7}, {-6, 16.5}, {10, 16.5}, {10, 23.5},
           {-6, 23.5}, {-6, 33}, {14, 33}, {14, 40}, {-14, 40}}};
}

std::vector<Outline> letter_v() {
  return {{{19, 0}, {28, 0}, {38.25, 31}, {48.5, 0}, {57.5, 0}, {42.5, 40}, {34, 40}}};
}

struct Pixel {
  int x, y;
};

// Turns the point about the vertical axis and projects it onto the screen.
Pixel project(Point p, double cos_a, double sin_a, double distance) {
  const double across = p.x * cos_a;
  const double depth = distance - p.x * sin_a;
  const double scale = distance / depth;
  return {static_cast<int>(std::floor(axis_column + across * scale)),
          static_cast<int>(std::floor(top_row + p.y * scale))};
}

void draw_front(Picture& picture, double degrees, double distance) {
  const double c = std::cos(degrees * deg), s = std::sin(degrees * deg);
  for (auto letter : {letter_q, letter_e, letter_v})
    for (const Outline& o : letter())
      for (std::size_t i = 0; i < o.size(); ++i) {
        const Pixel a = project(o[i], c, s, distance);
        const Pixel b = project(o[(i + 1) % o.size()], c, s, distance);
        picture.line(a.x, a.y, b.x, b.y);
      }
}

}  // namespace

Picture logo(double degrees, double distance) {
  const double a = std::remainder(degrees, 360.0);  // -180..180
  const double c = std::cos(a * deg);
  Picture picture;
  // Edge-on, a flat outline has no width at all.
  if (std::abs(c) < 1e-9) return picture;
  if (c > 0) {
    draw_front(picture, a, distance);
    return picture;
  }
  // From behind, the flat outline is its front seen from the opposite angle,
  // mirrored; drawing it so makes both halves of the turn match pixel for pixel.
  draw_front(picture, 180.0 - a, distance);
  return picture.mirrored();
}

}  // namespace qevgen
