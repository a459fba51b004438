// The order of the sort must not depend on how many workers sort and merge it.
#include "rank/sorted_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace velmor
