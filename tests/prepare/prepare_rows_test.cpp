// The preparation the program runs, on case-major rows.
#include "prepare/prepare_rows.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "reference/prepare_values.h"
#include "support/random_tables.h"

namespace velmor {
namespace {

using Rows = std::vector<std::vector<float>>;  // [case][variable]

CaseRows toRows(const Rows& values, bool weighted) {
  CaseRows rows;
  shapeCaseRows(rows, values.size(), values.empty() ? 0 : values[0].size(), weighted);
  for (size_t c = 0; c < values.size(); ++c) std::copy(values[c].begin(), values[c].end(), rows.row(c));
  return rows;
}

// Every value of every row, the weighted part and the padding included.
Rows allValues(const CaseRows& rows) {
  Rows values;
  for (size_t c = 0; c < rows.caseCount; ++c) values.emplace_back(rows.row(c), rows.row(c) + rows.stride);
  return values;
}

// The exact values are pinned on the matrices; the rows must hold the same ones, weighted part
// included, and leave the padding zero.
TEST(PrepareRows, GivesTheValuesOfThePreparedMatrices) {
  std::mt19937 random(31);
  for (int index = 0; index < 200; ++index) {
    const testing::RandomTable table = testing::makeRandomTable(random);
    const Order order{1 + index % 4};
    const Transform transform{index / 4 % 2};
    ValueMatrix values = table.values;
    ValueMatrix weighted(order.isWeighted() ? values.size() : 0,
                         std::vector<float>(static_cast<size_t>(table.caseCount)));
    prepareValues(values, weighted, table.caseCount, order, transform);

    const ValueMatrix unweighted(weighted.size(), std::vector<float>(static_cast<size_t>(table.caseCount)));
    CaseRows rows = toCaseRows(table.values, unweighted, static_cast<size_t>(table.caseCount));
    const unsigned workers = 1 + static_cast<unsigned>(index % 3);
    prepareRows(rows, order, transform, workers);
    SCOPED_TRACE("table " + std::to_string(index) + ", order " + std::to_string(order.number) + ", transform " +
                 std::to_string(transform.number) + ", " + std::to_string(workers) + " workers");
    ASSERT_EQ(allValues(rows), allValues(toCaseRows(values, weighted, static_cast<size_t>(table.caseCount))));
  }
}

// The noise is drawn case after case, variable after variable, from the fixed sequence, whatever
// the number of workers: 0.473189489, 0.85668508, 0.447096164, ... Both transforms run in one
// test, as the sequence is the process's.
TEST(PrepareRows, NoiseFollowsTheFixedSequenceCaseAfterCase) {
  const Rows loaded = {{0.0f, 1e-6f, 0.5f}, {0.001f, 0.0f, 2.0f}};
  CaseRows rows = toRows(loaded, false);
  prepareRows(rows, Order{2}, Transform{2}, 2);
  EXPECT_EQ(allValues(rows), (Rows{{4.73189488e-09f, 1.01329874e-06f, 0.500001013f, 0, 0, 0, 0, 0},
                                   {0.00100000424f, 0.00100001309f, 2.00099993f, 0, 0, 0, 0, 0}}));

  rows = toRows(loaded, false);
  prepareRows(rows, Order{1}, Transform{3}, 3);
  EXPECT_EQ(allValues(rows), (Rows{{4.8561053e-09f, -9.9326212e-07f, -0.5f, 0, 0, 0, 0, 0},
                                   {-0.000999996904f, 7.81762122e-09f, -2.0f, 0, 0, 0, 0, 0}}));
}

// A value that the shift or the running sums carry past the largest float would tie its case
// with others; the preparation names the first such case on any number of workers, and NaN
// (dominance's own business) is not one.
TEST(PrepareRows, GivesTheFirstCaseCarriedPastTheLargestFloat) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Rows loaded;
    int32_t order;
    std::optional<size_t> overflow;
  };
  const Rows fine(40, {1.0f, 2.0f, 3.0f});
  Rows lateSums = fine;
  lateSums[29] = {3e38f, 3.4e38f, 0.5f};
  lateSums[33] = {3e38f, 3e38f, 1.0f};
  const Case cases[] = {
      {"within range", fine, 2, std::nullopt},
      {"the second running sum", {{1.0f, 1.0f, 1.0f}, {3e38f, 3e38f, 1.0f}, {3e38f, 3.4e38f, 0.5f}}, 2, 1},
      {"the sums of third order only", {{1.0f, 1.0f}, {2e38f, 1e38f}}, 3, 1},
      {"cases in a later part of the rows", lateSums, 2, 29},
      {"the shift", {{3e38f, 2.0f}, {2e38f, 2.0f}, {-3e38f, 0.0f}}, 1, 0},
      {"a NaN", {{nan, 1.0f}, {2.0f, 1.0f}}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    for (const unsigned workers : {1u, 3u}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers");
      CaseRows rows = toRows(c.loaded, false);
      EXPECT_EQ(prepareRows(rows, Order{c.order}, Transform{0}, workers), c.overflow);
    }
  }
}

TEST(OrientRows, NegatesOnlyForSmallerIsBetter) {
  const Rows loaded = {{1.0f, -2.0f}, {0.0f, 3.5f}};
  for (const int32_t direction : {0, 1, 2, 3}) {
    CaseRows rows = toRows(loaded, false);
    orientRows(rows, Direction{direction});
    const float sign = direction == 1 || direction == 3 ? -1.0f : 1.0f;
    EXPECT_EQ(rows.row(1)[1], sign * 3.5f) << "direction " << direction;
    EXPECT_EQ(rows.row(0)[1], sign * -2.0f) << "direction " << direction;
  }
}

}  // namespace
}  // namespace velmor
