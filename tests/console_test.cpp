#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/support.h"

using testing_support::Game;
