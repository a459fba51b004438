#include "rank/row_sums.h"

#include <algorithm>

#include "core/thread_pool.h"

namespace velmor {

namespace {

// Rows are summed eight side by side: the sum of one row is a chain of dependent additions, and
// the chains of several rows overlap. Each row's additions keep their order.
constexpr size_t sideBySide = 8;

}  // namespace

std::vector<double> rowSums(const CaseRows& rows, unsigned threadCount) {
  std::vector<double> sums(rows.caseCount);
  const auto sumGroups = [&rows, &sums](size_t, size_t firstGroup, size_t endGroup) {
    for (size_t first = firstGroup * sideBySide; first < std::min(endGroup * sideBySide, rows.caseCount);
         first += sideBySide) {
      const size_t rowCount = std::min(sideBySide, rows.caseCount - first);
      double groupSums[sideBySide] = {};
      for (size_t k = 0; k < rows.stride; ++k) {
        for (size_t r = 0; r < rowCount; ++r) groupSums[r] += rows.row(first + r)[k];
      }
      std::copy(groupSums, groupSums + rowCount, &sums[first]);
    }
  };
  const size_t groupCount = (rows.caseCount + sideBySide - 1) / sideBySide;
  ThreadPool workers(threadCount);
  forEachPart(workers, groupCount, partCountFor(workers, groupCount), sumGroups);
  return sums;
}

}  // namespace velmor
