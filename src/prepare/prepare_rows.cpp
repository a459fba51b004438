#include "prepare/prepare_rows.h"

#include <cstddef>

#include "prepare/prepare_case.h"

namespace velmor {

void prepareRows(CaseRows& rows, Order order, Transform transform) {
  const size_t variableCount = rows.variableCount;
  const auto caseCount = static_cast<std::ptrdiff_t>(rows.caseCount);
  float minimum = minimumStart;
#pragma omp parallel
  {
    float partMinimum = minimumStart;
#pragma omp for schedule(static) nowait
    for (std::ptrdiff_t c = 0; c < caseCount; ++c) {
      const float* row = rows.row(static_cast<size_t>(c));
      for (size_t m = 0; m < variableCount; ++m) partMinimum = row[m] < partMinimum ? row[m] : partMinimum;
    }
#pragma omp critical
    minimum = partMinimum < minimum ? partMinimum : minimum;
  }
  const double weightStep = 1.0 / static_cast<double>((rows.weighted ? variableCount : 0) + 1);
#pragma omp parallel for schedule(static) if (!transform.addsNoise())
  for (std::ptrdiff_t c = 0; c < caseCount; ++c) {
    float* row = rows.row(static_cast<size_t>(c));
    if (minimum < 0.0f) {
      for (size_t m = 0; m < variableCount; ++m) row[m] = shifted(row[m], minimum);
    }
    prepareCase(row, row + variableCount, variableCount, order, transform, weightStep);
  }
}

void orientRows(CaseRows& rows, Direction direction) {
  if (direction.largerIsBetter()) return;
  for (float& value : rows.data) value = -value;
}

}  // namespace velmor
