// The screening of constant columns that every input route shares.
#include "input/screening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace velmor {
namespace {

using Flags = std::vector<int32_t>;

// Each row takes up rowStride floats, of which only the first columnCount are columns, so
// rowStride must not be smaller than columnCount.
struct ScreenCase {
  const char* name;
  std::vector<float> values;  // row after row
  size_t caseCount;
  size_t columnCount;
  size_t rowStride;
  Flags keepFlags;
};

TEST(Screening, KeepsTheColumnsWhereALaterCaseDiffersFromCase0) {
  // A NaN is unequal even to itself, so a column of two NaNs is kept, while 0 and -0.0 compare
  // equal and their column is dropped. Comparing bytes would get both wrong.
  const float nan = std::nanf("");
  const ScreenCase cases[] = {
      {"no case", {}, 0, 3, 3, {0, 0, 0}},
      {"one case", {1, 2, 3}, 1, 3, 3, {0, 0, 0}},
      {"all constant", {1, 2, 3, 1, 2, 3, 1, 2, 3}, 3, 3, 3, {0, 0, 0}},
      {"the last case differs", {1, 2, 3, 1, 2, 3, 1, 2.5f, 3}, 3, 3, 3, {0, 1, 0}},
      {"each column in its own case", {1, 2, 3, 0, 2, 3, 1, 0, 3, 1, 2, 0}, 4, 3, 3, {1, 1, 1}},
      {"minus zero equals zero", {0, 1, -0.0f, 2}, 2, 2, 2, {0, 1}},
      {"a NaN always differs", {nan, 1, nan, 1}, 2, 2, 2, {1, 0}},
      {"rows wider than the columns", {1, 2, 9, 1, 3, 8}, 2, 2, 3, {0, 1}},
      {"no column", {}, 5, 0, 0, {}},
  };
  for (const ScreenCase& screen : cases) {
    EXPECT_EQ(screenColumns(screen.values.data(), screen.caseCount, screen.columnCount, screen.rowStride),
              screen.keepFlags)
        << screen.name;
  }
}

TEST(Screening, CountsAndPlacesTheKeptColumns) {
  const Flags flags = {0, 1, 1, 0, 1};
  EXPECT_EQ(keptColumnCount(flags), 3);
  // A dropped column gets -1 and a kept one the number of kept columns before it: column 4 follows
  // columns 1 and 2, so its position is 2.
  EXPECT_EQ(keptColumnPositions(flags), (Flags{-1, 0, 1, -1, 2}));
  EXPECT_EQ(keptColumnCount({}), 0);
  EXPECT_TRUE(keptColumnPositions({}).empty());
}

}  // namespace
}  // namespace velmor
