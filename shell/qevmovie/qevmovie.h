// The studio's logo animation on the LCD.
#pragma once

#include "console/lcd.h"

namespace shell {

void qevmovie();

}  // namespace shell
