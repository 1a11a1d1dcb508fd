/*
 * Copies a whole frame: bitmap must hold at least lcd_bytes bytes.
 */
#include "console/lcd.h"

#include <algorithm>

namespace console {

void Lcd::copy_from(const unsigned char* bitmap) { std::copy_n(bitmap, lcd_bytes, bytes_.begin()); }

}  // namespace console
