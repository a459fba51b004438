#include "prepare/prepare_values.h"

#include <cstddef>

#include "app/console.h"
#include "app/single_precision.h"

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

void prepareRows(CaseRows& rows, int32_t order, int32_t transform) {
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
  // The noise of transforms 2 and 3 is drawn case after case from one sequence.
  const bool noise = transform == 2 || transform == 3;
#pragma omp parallel for schedule(static) if (!noise)
  for (std::ptrdiff_t c = 0; c < caseCount; ++c) {
    float* row = rows.row(static_cast<size_t>(c));
    if (minimum < 0.0f) {
      for (size_t m = 0; m < variableCount; ++m) row[m] = shifted(row[m], minimum);
    }
    prepareCase(row, row + variableCount, variableCount, order, transform, weightStep);
  }
}

}  // namespace velmor
