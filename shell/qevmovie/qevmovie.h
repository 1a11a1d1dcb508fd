// The studio's logo animation on the LCD, and its 25 pictures.
#pragma once

#include "console/lcd.h"

namespace shell {

// Plays the logo turning once, then "studios" typed under it; returns on a key.
void qevmovie();

// The pictures, drawn at build time, stored one after another in this order.
inline constexpr int qev_picture_count = 25;
extern const BMPTabType qev_pictures[qev_picture_count];

// The logo turning once about its vertical axis.
inline constexpr const BMPTabType& qev0 = qev_pictures[0];
inline constexpr const BMPTabType& qev2 = qev_pictures[1];
inline constexpr const BMPTabType& qev4 = qev_pictures[2];
inline constexpr const BMPTabType& qev6 = qev_pictures[3];
inline constexpr const BMPTabType& qev8 = qev_pictures[4];
inline constexpr const BMPTabType& qev9 = qev_pictures[5];
inline constexpr const BMPTabType& qev11 = qev_pictures[6];
inline constexpr const BMPTabType& qev13 = qev_pictures[7];
inline constexpr const BMPTabType& qev15 = qev_pictures[8];
inline constexpr const BMPTabType& qev17 = qev_pictures[9];
inline constexpr const BMPTabType& qev19 = qev_pictures[10];
inline constexpr const BMPTabType& qev21 = qev_pictures[11];
inline constexpr const BMPTabType& qev23 = qev_pictures[12];
inline constexpr const BMPTabType& qev25 = qev_pictures[13];
inline constexpr const BMPTabType& qev26 = qev_pictures[14];
inline constexpr const BMPTabType& qev28 = qev_pictures[15];
inline constexpr const BMPTabType& qev30 = qev_pictures[16];
inline constexpr const BMPTabType& qev32 = qev_pictures[17];
// The front view with "studios" typed under it, one letter more each time.
inline constexpr const BMPTabType& qevs = qev_pictures[18];
inline constexpr const BMPTabType& qevst = qev_pictures[19];
inline constexpr const BMPTabType& qevstu = qev_pictures[20];
inline constexpr const BMPTabType& qevstud = qev_pictures[21];
inline constexpr const BMPTabType& qevstudi = qev_pictures[22];
inline constexpr const BMPTabType& qevstudio = qev_pictures[23];
inline constexpr const BMPTabType& qevstudios = qev_pictures[24];

}  // namespace shell
