/*
 * Checks that shapeCaseRows pads each row to a multiple of eight floats, and that caseRowsBytes
 * predicts the size of that data, or saturates where 64 bits are too few.
 */
#include "core/run_data.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmor {
namespace {

TEST(CaseRows, RowsArePaddedToWholeBlocks) {
  struct Case {
    size_t variables;
    bool weighted;
    size_t stride;
  };
  // The weighted row of 97 is padded once, as a whole: it takes 200 floats, not twice 104.
  for (const Case& test : {Case{0, false, 0}, Case{1, false, 8}, Case{8, false, 8}, Case{9, false, 16},
                           Case{97, false, 104}, Case{97, true, 200}, Case{4, true, 8}}) {
    CaseRows rows;
    shapeCaseRows(rows, 3, test.variables, test.weighted);
    EXPECT_EQ(rows.stride, test.stride) << test.variables << (test.weighted ? " weighted" : "");
    EXPECT_EQ(rows.data.size(), 3 * test.stride);
    EXPECT_EQ(caseRowsBytes(3, test.variables, test.weighted), 3 * test.stride * sizeof(float));
  }
}

// The second count, about 1.7 * 10^12 bytes, is beyond 32 bits but must still be exact.
TEST(CaseRows, ByteCountSaturatesInsteadOfOverflowing) {
  EXPECT_EQ(caseRowsBytes(SIZE_MAX / 2, 99, false), UINT64_MAX);
  EXPECT_EQ(caseRowsBytes(2'147'483'647, 99, true), uint64_t{2'147'483'647} * 200 * 4);
}

}  // namespace
}  // namespace velmor
