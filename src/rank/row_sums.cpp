#include "rank/row_sums.h"

#include <algorithm>

namespace velmor {

std::vector<double> rowSums(const CaseRows& rows) {
  // Rows are summed eight side by side: the sum of one row is a chain of dependent additions,
  // and the chains of several rows overlap. Each row's additions keep their order.
  constexpr size_t sideBySide = 8;
  std::vector<double> sums(rows.caseCount);
  for (size_t first = 0; first < rows.caseCount; first += sideBySide) {
    const size_t rowCount = std::min(sideBySide, rows.caseCount - first);
    double groupSums[sideBySide] = {};
    for (size_t k = 0; k < rows.stride; ++k) {
      for (size_t r = 0; r < rowCount; ++r) groupSums[r] += rows.row(first + r)[k];
    }
    std::copy(groupSums, groupSums + rowCount, &sums[first]);
  }
  return sums;
}

}  // namespace velmor
