// The distance between option names that finds the one a user meant.
#include "core/edit_distance.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(EditDistance, CountsSingleCharacterEdits) {
  struct Case {
    const char* a;
    const char* b;
    size_t distance;
  };
  const Case cases[] = {
      {"", "", 0},
      {"--order", "--order", 0},
      {"", "abc", 3},
      {"--directon", "--direction", 1},   // one left out
      {"--directionn", "--direction", 1}, // one too many
      {"--ordar", "--order", 1},          // one replaced
      {"--ordre", "--order", 1},          // two neighbours swapped
      {"--stirct-input", "--strict-input", 1},
      {"--raster", "--report", 5},
      {"kitten", "sitting", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace velmor
