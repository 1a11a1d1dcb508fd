// The word "studios" in bold lower case, written under the logo.
#pragma once

#include "shell/qevmovie/generator/picture.h"

namespace qevgen {

inline constexpr int word_letters = 7;

// Writes the first `letters` letters of "studios" into the picture.
void write_word(Picture& picture, int letters);

}  // namespace qevgen
