#include "prepare/prepare_values.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/console.h"
#include "app/single_precision.h"
#include "core/thread_pool.h"

namespace velmor {
namespace {

// One case's values in the variable-major matrix.
struct MatrixColumn {
  ValueMatrix& matrix;
  size_t caseIndex;
  float& operator[](size_t variable) const { return matrix[variable][caseIndex]; }
};

constexpr float minimumStart = 9.99999998e18f;

// Shifts a value by the (negative) minimum, rounding once.
float shifted(float value, float minimum) { return toSingle(static_cast<double>(value) - minimum); }

// The per-case steps over any view of one case's values; weighted is only written for order 4.
template <typename Column>
void prepareCase(const Column& values, const Column& weighted, size_t variableCount, int32_t order,
                 int32_t transform, double weightStep) {
  if (transform != 0) {
    for (size_t m = 0; m < variableCount; ++m) {
      double value = values[m];
      if (transform == 1 || transform == 3) value = -value;
      if (transform == 2 || transform == 3) value += 1e-8 * randomUnit();
      values[m] = toSingle(value);
    }
  }
  const auto runningSum = [&values, variableCount] {
    for (size_t m = 1; m < variableCount; ++m) values[m] = toSingle(static_cast<double>(values[m]) + values[m - 1]);
  };
  switch (order) {
    case 2:
      runningSum();
      break;
    case 3:
      runningSum();
      runningSum();
      break;
    case 4: {
      // The weights grow by accumulation, not multiplication, and use the values before the sum.
      double weight = 0.0;
      for (size_t m = 0; m < variableCount; ++m) {
        weight += weightStep;
        weighted[m] = toSingle(values[m] * weight);
      }
      runningSum();
      for (size_t m = 1; m < variableCount; ++m) {
        const long double previous = values[m - 1];
        const long double current = values[m];
        values[m] = toSingle((previous + current) * 0.5L + current);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void prepareValues(ValueMatrix& valueMatrix, ValueMatrix& weightedMatrix, int32_t caseCount, int32_t order,
                   int32_t transform) {
  float minimum = minimumStart;
  for (const std::vector<float>& row : valueMatrix) {
    for (const float value : row) minimum = value < minimum ? value : minimum;
  }
  if (minimum < 0.0f) {
    for (std::vector<float>& row : valueMatrix) {
      for (float& value : row) value = shifted(value, minimum);
    }
  }
  const double weightStep = 1.0 / static_cast<double>(weightedMatrix.size() + 1);
  for (size_t c = 0; c < static_cast<size_t>(caseCount); ++c) {
    prepareCase(MatrixColumn{valueMatrix, c}, MatrixColumn{weightedMatrix, c}, valueMatrix.size(), order, transform,
                weightStep);
  }
}

void prepareRows(CaseRows& rows, int32_t order, int32_t transform, unsigned threadCount) {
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
  // The noise of transforms 2 and 3 is drawn case after case from one sequence.
  if (transform == 2 || transform == 3) {
    prepare(0, 0, caseCount);
  } else {
    forEachPart(workers, caseCount, partCount, prepare);
  }
}

}  // namespace velmor
