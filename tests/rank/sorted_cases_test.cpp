// The order of the sort must not depend on how many workers sort and merge it.
#include "rank/sorted_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "rank/row_sums.h"
#include "support/random_tables.h"

namespace velmor {
namespace {

// The order and the repeated cases found by one plain sort, case after case.
SortedCases sortedOnce(const CaseRows& rows, const std::vector<double>& sums) {
  SortedCases sorted{std::vector<int32_t>(rows.caseCount), std::vector<uint8_t>(rows.caseCount, 0)};
  std::iota(sorted.order.begin(), sorted.order.end(), 0);
  std::sort(sorted.order.begin(), sorted.order.end(), [&](int32_t a, int32_t b) {
    const auto ua = static_cast<size_t>(a);
    const auto ub = static_cast<size_t>(b);
    return sortsBefore(sums[ua], rows.row(ua), a, sums[ub], rows.row(ub), b, rows.stride);
  });
  for (size_t p = 1; p < rows.caseCount; ++p) {
    const float* row = rows.row(static_cast<size_t>(sorted.order[p]));
    const float* previous = rows.row(static_cast<size_t>(sorted.order[p - 1]));
    sorted.repeatsPrevious[p] = std::equal(row, row + rows.stride, previous) ? 1 : 0;
  }
  return sorted;
}

// Tables with many equal sums (values from a few levels) and repeated cases, from 1 to 400 cases,
// sorted on 1 to 5 workers: every run count, even or odd, merged in parts.
TEST(SortedCases, SameOrderOnEveryNumberOfWorkers) {
  std::mt19937 random(11);
  for (int index = 0; index < 200; ++index) {
    const testing::RandomTable table = testing::makeRandomTable(random);
    const CaseRows rows = testing::preparedRows(table, Order{2}, Direction{2});
    const std::vector<double> sums = rowSums(rows);
    const SortedCases expected = sortedOnce(rows, sums);
    for (const unsigned workerCount : {1u, 2u, 3u, 4u, 5u}) {
      ThreadPool workers(workerCount);
      const SortedCases sorted = dominatorsFirstOrder(rows, sums, workers);
      const std::string context = "table " + std::to_string(index) + ", " + std::to_string(workerCount) + " workers";
      ASSERT_EQ(sorted.order, expected.order) << context;
      ASSERT_EQ(sorted.repeatsPrevious, expected.repeatsPrevious) << context;
    }
  }
}

// Sums of every sign and size, zero and minus zero (equal sums), infinities, sums a unit in the
// last place apart (whose keys differ in their lowest bits only) and equal sums with equal and
// different values: the order of the sums' keys is the order of the sums. A NaN sum
// orders nothing; its cases repeat none and lie where they lie on every number of workers.
TEST(SortedCases, OrdersSumsOfEveryKind) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double smallest = std::numeric_limits<double>::denorm_min();
  const std::vector<double> kinds = {3.0,  -0.0,       0.0,     -2.5,      infinity, -infinity, 3.0,
                                     0.0,  smallest,   -smallest, 1e300,  -1e300,    2.5,       -2.5,
                                     3.0,  0x1p-1022,  -0.0,    1.0 + 0x1p-52, 1.0, 1.0 - 0x1p-53,
                                     std::nextafter(3.0, 0.0)};
  CaseRows rows;
  const size_t count = 3 * kinds.size();
  shapeCaseRows(rows, count, 2, false);
  std::vector<double> sums(count);
  for (size_t c = 0; c < count; ++c) {
    sums[c] = kinds[c % kinds.size()];
    rows.row(c)[0] = static_cast<float>(c % 4);  // equal sums with equal values and with other values
    rows.row(c)[1] = static_cast<float>(c % 3);
  }
  const SortedCases expected = sortedOnce(rows, sums);
  std::vector<double> withNaN = sums;
  withNaN[5] = withNaN[20] = std::numeric_limits<double>::quiet_NaN();
  withNaN[9] = -std::numeric_limits<double>::quiet_NaN();
  std::vector<int32_t> orderWithNaN;
  for (const unsigned workerCount : {1u, 2u, 3u, 5u}) {
    SCOPED_TRACE(std::to_string(workerCount) + " workers");
    ThreadPool workers(workerCount);
    const SortedCases sorted = dominatorsFirstOrder(rows, sums, workers);
    EXPECT_EQ(sorted.order, expected.order);
    EXPECT_EQ(sorted.repeatsPrevious, expected.repeatsPrevious);
    const SortedCases nan = dominatorsFirstOrder(rows, withNaN, workers);
    if (orderWithNaN.empty()) orderWithNaN = nan.order;
    EXPECT_EQ(nan.order, orderWithNaN);
    for (size_t p = 0; p < count; ++p) {
      if (std::isnan(withNaN[static_cast<size_t>(nan.order[p])])) {
        EXPECT_EQ(nan.repeatsPrevious[p], 0) << p;
      }
    }
  }
}

}  // namespace
}  // namespace velmor
