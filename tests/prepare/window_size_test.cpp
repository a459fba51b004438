/*
 * Checks how a setting and a number of cases become a window between 25 and 300. A setting of 0
 * derives the window from the number of cases, while another setting is only clamped. Each row of
 * the table runs through the one parameterized body as a test of its own.
 */
#include "prepare/window_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace velmor {
namespace {

struct WindowCase {
  // Becomes part of the test's name, so it has letters and digits only and differs from row to
  // row, as GoogleTest demands.
  std::string name;
  uint32_t setting;
  int32_t caseCount;
  uint32_t expected;
};

// GoogleTest finds this function through the namespace of its argument; without it a failing row
// would be shown as raw bytes.
void PrintTo(const WindowCase& entry, std::ostream* out) { *out << entry.name; }

class WindowSizeTable : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowSizeTable, DerivesAndClamps) {
  const WindowCase& entry = GetParam();
  EXPECT_EQ(deriveWindowSize(entry.setting, entry.caseCount), entry.expected);
}

// Rows come in pairs around a change: 10519 cases still give 25, 10520 give 26.
INSTANTIATE_TEST_SUITE_P(
    WindowSize, WindowSizeTable,
    testing::Values(
        // Derived: below 2779 cases the unsigned difference wraps and the window is the upper bound.
        WindowCase{"OneCase", 0, 1, 300}, WindowCase{"HundredCases", 0, 100, 300},
        WindowCase{"LastWrappedCount", 0, 2778, 300}, WindowCase{"ZeroDifference", 0, 2779, 25},
        WindowCase{"TenThousandCases", 0, 10000, 25}, WindowCase{"LastAtLowerBound", 0, 10519, 25},
        WindowCase{"FirstAboveLowerBound", 0, 10520, 26}, WindowCase{"HundredThousandCases", 0, 100000, 64},
        WindowCase{"MillionCases", 0, 1000000, 149}, WindowCase{"SixPointNineMillionCases", 0, 6900000, 300},
        WindowCase{"TenMillionCases", 0, 10000000, 300},
        // Set: not derived, only clamped.
        WindowCase{"SetBelowLowerBound", 10, 5, 25}, WindowCase{"SetAboveUpperBound", 1000, 5, 300},
        WindowCase{"SetWithinBounds", 120, 5, 120}, WindowCase{"SetWithinBoundsManyCases", 120, 10000000, 120},
        WindowCase{"SetAtLowerBound", 25, 5, 25}, WindowCase{"SetAtUpperBound", 300, 5, 300},
        WindowCase{"SetOneBelowLowerBound", 24, 5, 25}, WindowCase{"SetOneAboveUpperBound", 301, 5, 300},
        WindowCase{"SetOne", 1, 100000, 25}, WindowCase{"SetLargestUnsigned", 4294967295u, 5, 300}),
    [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmor
