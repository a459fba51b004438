#include "rank/row_sums.h"

namespace velmor {

std::vector<double> rowSums(const CaseRows& rows) {
  std::vector<double> sums(rows.caseCount);
  for (size_t c = 0; c < rows.caseCount; ++c) {
    const float* row = rows.row(c);
    double sum = 0.0;
    for (size_t k = 0; k < rows.stride; ++k) sum += row[k];
    sums[c] = sum;
  }
  return sums;
}

}  // namespace velmor
