#include "prepare/prepare_rows.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/thread_pool.h"
#include "prepare/prepare_case.h"

namespace velmor {

void prepareRows(CaseRows& rows, Order order, Transform transform, unsigned threadCount) {
  const size_t variableCount = rows.variableCount;
  const size_t caseCount = rows.caseCount;
  ThreadPool workers(threadCount);
  // A few parts per worker, so that one that loses its processor to another program holds the
  // others up less.
  const size_t partCount = std::max<size_t>(std::min<size_t>(caseCount, 4 * size_t{workers.workerCount()}), 1);
  std::vector<float> partMinimum(partCount, minimumStart);
  forEachPart(workers, caseCount, partCount, [&rows, &partMinimum, variableCount](size_t part, size_t begin, size_t end) {
    float minimum = minimumStart;
    for (size_t c = begin; c < end; ++c) {
      const float* row = rows.row(c);
      for (size_t m = 0; m < variableCount; ++m) minimum = row[m] < minimum ? row[m] : minimum;
    }
    partMinimum[part] = minimum;
  });
  float minimum = minimumStart;
  for (const float value : partMinimum) minimum = value < minimum ? value : minimum;
  const double weightStep = 1.0 / static_cast<double>((rows.weighted ? variableCount : 0) + 1);
  const auto prepare = [&rows, minimum, variableCount, order, transform, weightStep](size_t, size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c) {
      float* row = rows.row(c);
      if (minimum < 0.0f) {
        for (size_t m = 0; m < variableCount; ++m) row[m] = shifted(row[m], minimum);
      }
      prepareCase(row, row + variableCount, variableCount, order, transform, weightStep);
    }
  };
  if (transform.addsNoise()) {
    prepare(0, 0, caseCount);
  } else {
    forEachPart(workers, caseCount, partCount, prepare);
  }
}

void orientRows(CaseRows& rows, Direction direction) {
  if (direction.largerIsBetter()) return;
  for (float& value : rows.data) value = -value;
}

}  // namespace velmor
