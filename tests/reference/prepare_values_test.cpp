/*
 * Pins down what prepareValues does to a variable-by-case matrix that it changes in place. The
 * tables take an input through the steps in order: a shift that lifts a negative minimum to zero,
 * an optional negation, then, depending on the order, no sum, one running sum, two running sums or
 * a weighted and smoothed sum. Those results are compared exactly, while the noise of transforms 2
 * and 3 is tested by its limits. The remaining tests cover the matrix without variables and the
 * weighted matrix, which orders 1 to 3 must leave empty.
 */
#include "reference/prepare_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velmor {
namespace {

// Weighted matrix of the shape the input phase gives for order 4 (zeros), empty otherwise.
ValueMatrix weightedShape(const ValueMatrix& valueMatrix, int32_t order) {
  if (order != 4) return {};
  // The first row is read only when there is one, so a matrix without variables gives a weighted
  // matrix without rows.
  return ValueMatrix(valueMatrix.size(),
                     std::vector<float>(valueMatrix.empty() ? 0 : valueMatrix[0].size(), 0.0f));
}

int32_t caseCountOf(const ValueMatrix& valueMatrix) {
  return valueMatrix.empty() ? 0 : static_cast<int32_t>(valueMatrix[0].size());
}

struct PreparationCase {
  std::string name;
  int32_t order;
  int32_t transform;
  ValueMatrix values;             // [variable][case] before
  ValueMatrix expectedValues;     // after
  ValueMatrix expectedWeighted;   // after; empty for orders 1 to 3
};

void PrintTo(const PreparationCase& entry, std::ostream* out) { *out << entry.name; }

class PrepareValuesTable : public testing::TestWithParam<PreparationCase> {};

TEST_P(PrepareValuesTable, GivesExactValues) {
  const PreparationCase& entry = GetParam();
  // The parameter is const and prepareValues writes into its argument, so the test works on a
  // copy.
  ValueMatrix values = entry.values;
  ValueMatrix weighted = weightedShape(values, entry.order);
  prepareValues(values, weighted, caseCountOf(values), Order{entry.order}, Transform{entry.transform});
  // Equality is exact for floats, so the table uses inputs whose sums and weights binary fractions
  // hold without rounding. A negated zero still compares equal to 0.
  EXPECT_EQ(values, entry.expectedValues);
  EXPECT_EQ(weighted, entry.expectedWeighted);
}

// Two cases side by side: case 0 is 1, 2, 3 and case 1 is 3, 2, 1 along the variables.
const ValueMatrix twoCases{{1, 3}, {2, 2}, {3, 1}};

// One minimum serves the whole matrix: in ShiftByNegativeMinimum -3 is the smallest value, so 3 is
// added to both rows, and -1 becomes 2 although it belongs to another case. Order 3 sums twice: 1,
// 2, 3 gives 1, 3, 6 and then 1, 4, 10.
INSTANTIATE_TEST_SUITE_P(
    PrepareValues, PrepareValuesTable,
    testing::Values(
        PreparationCase{"Order1LeavesValues", 1, 0, twoCases, twoCases, {}},
        PreparationCase{"Order2RunningSum", 2, 0, twoCases, {{1, 3}, {3, 5}, {6, 6}}, {}},
        PreparationCase{"Order3TwoRunningSums", 3, 0, twoCases, {{1, 3}, {4, 8}, {10, 14}}, {}},
        // Weights 1/4, 2/4, 3/4; sums 1, 3, 6 smoothed to 1, 0.5*1 + 1.5*3, 0.5*5 + 1.5*6.
        PreparationCase{"Order4WeightedSumSmoothed", 4, 0, twoCases, {{1, 3}, {5, 9}, {11.5f, 13.5f}},
                        {{0.25f, 0.75f}, {1, 1}, {2.25f, 0.75f}}},
        // Weights are taken after the shift: -1, 0, 1 becomes 0, 1, 2.
        PreparationCase{"Order4WeightsAfterShift", 4, 0, {{-1}, {0}, {1}}, {{0}, {1.5f}, {5.25f}},
                        {{0}, {0.5f}, {1.5f}}},
        PreparationCase{"ShiftByNegativeMinimum", 1, 0, {{-3, 1.5f}, {2, -1}}, {{0, 4.5f}, {5, 2}}, {}},
        PreparationCase{"NoShiftWhenMinimumIsZero", 1, 0, {{0, 1.5f}, {2, 7}}, {{0, 1.5f}, {2, 7}}, {}},
        PreparationCase{"NoShiftWhenMinimumIsPositive", 1, 0, {{0.5f, 2}, {4, 9}}, {{0.5f, 2}, {4, 9}}, {}},
        PreparationCase{"ShiftBeforeRunningSum", 2, 0, {{-2, 0}, {1, 1}}, {{0, 2}, {3, 5}}, {}},
        // Transform 1 negates every value, the first variable included, after the shift.
        PreparationCase{"NegateAfterShift", 1, 1, {{-3, 1}, {2, 0}}, {{0, -4}, {-5, -3}}, {}},
        PreparationCase{"NegateBeforeRunningSum", 2, 1, {{1}, {2}, {3}}, {{-1}, {-3}, {-6}}, {}},
        PreparationCase{"SingleVariableOrder2", 2, 0, {{3, 0.5f, 7}}, {{3, 0.5f, 7}}, {}},
        PreparationCase{"SingleVariableOrder3", 3, 0, {{3, 0.5f, 7}}, {{3, 0.5f, 7}}, {}},
        PreparationCase{"SingleVariableOrder4HalfWeight", 4, 0, {{3, 0.5f, 7}}, {{3, 0.5f, 7}},
                        {{1.5f, 0.25f, 3.5f}}}),
    [](const testing::TestParamInfo<PreparationCase>& info) { return info.param.name; });

TEST(PrepareValues, NegatedValuesAreNeverPositive) {
  ValueMatrix values{{-3, 1, 0.5f}, {2, -1, 8}};
  ValueMatrix weighted;
  // The shift by 3 gives 0, 4, 3.5 and 5, 2, 11 before negation, so zero is the largest value that
  // can remain.
  prepareValues(values, weighted, 3, Order{1}, Transform{1});
  for (const std::vector<float>& row : values) {
    for (const float value : row) EXPECT_LE(value, 0.0f);
  }
  EXPECT_EQ(values[0][0], 0.0f);  // the former minimum, negated
}

TEST(PrepareValues, NoiseLeavesValuesAboveAQuarterUnchanged) {
  // Floats from 0.25 up to 0.5 lie about 3.0e-8 apart, so an addition of at most 1e-8 is less than
  // half a step and rounds back. Below 0.25 the step halves and noise could show, hence the start
  // at 0.26.
  const std::vector<float> large{0.26f, 0.5f, 1.0f, 3.5f, 1000.0f, 1.0e6f};
  for (const int32_t transform : {2, 3}) {
    ValueMatrix values{large};
    ValueMatrix weighted;
    prepareValues(values, weighted, static_cast<int32_t>(large.size()), Order{1}, Transform{transform});
    for (size_t c = 0; c < large.size(); ++c) {
      const float expected = transform == 3 ? -large[c] : large[c];
      EXPECT_EQ(values[0][c], expected) << "transform " << transform << ", value " << large[c];
    }
  }
}

TEST(PrepareValues, NoiseMovesSmallValuesUpByAtMostOneHundredMillionth) {
  // The minimum is 0, so no shift takes part and whatever moves is due to the noise.
  const std::vector<float> small{0.0f, 1.0e-9f, 1.0e-6f, 0.001f};
  ValueMatrix values{small, small};
  ValueMatrix weighted;
  prepareValues(values, weighted, static_cast<int32_t>(small.size()), Order{1}, Transform{2});
  for (size_t m = 0; m < values.size(); ++m) {
    for (size_t c = 0; c < small.size(); ++c) {
      const float result = values[m][c];
      const double moved = static_cast<double>(result) - small[c];
      // The noise itself is at most 1e-8; rounding the sum once adds at most half a step.
      const double step = static_cast<double>(std::nextafter(result, 1.0f)) - result;
      EXPECT_GE(moved, 0.0) << "variable " << m << ", value " << small[c];
      EXPECT_LE(moved, 1.0e-8 + step / 2) << "variable " << m << ", value " << small[c];
    }
    EXPECT_GT(values[m][0], 0.0f) << "zero must move, variable " << m;
  }
}

TEST(PrepareValues, NoVariableChangesNothing) {
  for (int32_t order = 1; order <= 4; ++order) {
    for (int32_t transform = 0; transform <= 3; ++transform) {
      ValueMatrix values;
      ValueMatrix weighted;
      // The case count of 5 has no row behind it, so the call must go by the matrix and not read a
      // first row.
      prepareValues(values, weighted, 5, Order{order}, Transform{transform});
      EXPECT_TRUE(values.empty()) << "order " << order << ", transform " << transform;
      EXPECT_TRUE(weighted.empty()) << "order " << order << ", transform " << transform;
    }
  }
}

TEST(PrepareValues, OrdersOneToThreeLeaveTheWeightedMatrixEmpty) {
  for (int32_t order = 1; order <= 3; ++order) {
    ValueMatrix values = twoCases;
    ValueMatrix weighted;
    prepareValues(values, weighted, 2, Order{order}, Transform{0});
    EXPECT_TRUE(weighted.empty()) << "order " << order;
  }
}

}  // namespace
}  // namespace velmor
