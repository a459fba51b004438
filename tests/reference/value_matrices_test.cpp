/*
 * Packs two matrices, indexed by variable and then case, into case rows, checks one row's layout,
 * and unpacks them to the same matrices.
 */
#include "reference/value_matrices.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(ValueMatrices, ConvertToAndFromCaseRows) {
  const ValueMatrix values = {{1, 2, 3}, {4, 5, 6}};
  const ValueMatrix weighted = {{7, 8, 9}, {10, 11, 12}};
  const CaseRows rows = toCaseRows(values, weighted, 3);
  // Row 1 is column 1 of both matrices: values 2 and 5 first, then weighted 8 and 11, not
  // interleaved by variable.
  EXPECT_EQ(rows.row(1)[0], 2);
  EXPECT_EQ(rows.row(1)[1], 5);
  EXPECT_EQ(rows.row(1)[2], 8);
  EXPECT_EQ(rows.row(1)[3], 11);
  ValueMatrix valuesBack;
  ValueMatrix weightedBack;
  toValueMatrices(rows, valuesBack, weightedBack);
  EXPECT_EQ(valuesBack, values);
  EXPECT_EQ(weightedBack, weighted);
}

}  // namespace
}  // namespace velmor
