// The studio's logo, "QEV" in large outlined capitals, seen turned about its
// vertical axis.
#pragma once

#include "shell/qevmovie/generator/picture.h"

namespace qevgen {

// How far the eye stands from the logo's axis, in pixels of the front view:
// close enough that the nearer side of a turned logo swells visibly.
inline constexpr double eye_distance = 200.0;

// Draws the logo turned by `degrees` about its vertical axis; positive angles
// bring its right-hand side towards the eye. 0 is the front, 180 the back.
Picture logo(double degrees, double distance = eye_distance);

}  // namespace qevgen
