#include "prepare/prepare_values.h"

#include "app/console.h"
#include "app/single_precision.h"

namespace velmor {
namespace {

void shiftToNonNegative(ValueMatrix& valueMatrix) {
  float minimum = 9.99999998e18f;
  for (const std::vector<float>& row : valueMatrix) {
    for (const float value : row) {
      if (value < minimum) minimum = value;
    }
  }
  if (!(minimum < 0.0f)) return;
  for (std::vector<float>& row : valueMatrix) {
    for (float& value : row) value = toSingle(static_cast<double>(value) - minimum);
  }
}

void transformCase(ValueMatrix& valueMatrix, size_t caseIndex, int32_t transform) {
  if (transform == 0) return;
  for (std::vector<float>& row : valueMatrix) {
    double value = row[caseIndex];
    if (transform == 1 || transform == 3) value = -value;
    if (transform == 2 || transform == 3) value += 1e-8 * randomUnit();
    row[caseIndex] = toSingle(value);
  }
}

void runningSum(ValueMatrix& valueMatrix, size_t caseIndex) {
  for (size_t variable = 1; variable < valueMatrix.size(); ++variable) {
    const double sum = static_cast<double>(valueMatrix[variable][caseIndex]) + valueMatrix[variable - 1][caseIndex];
    valueMatrix[variable][caseIndex] = toSingle(sum);
  }
}

void weightCase(const ValueMatrix& valueMatrix, ValueMatrix& weightedMatrix, size_t caseIndex, double step) {
  double weight = 0.0;
  for (size_t variable = 0; variable < valueMatrix.size(); ++variable) {
    weight += step;
    weightedMatrix[variable][caseIndex] = toSingle(valueMatrix[variable][caseIndex] * weight);
  }
}

void smoothCase(ValueMatrix& valueMatrix, size_t caseIndex) {
  for (size_t variable = 1; variable < valueMatrix.size(); ++variable) {
    const long double previous = valueMatrix[variable - 1][caseIndex];
    const long double current = valueMatrix[variable][caseIndex];
    valueMatrix[variable][caseIndex] = toSingle((previous + current) * 0.5L + current);
  }
}

}  // namespace

void prepareValues(ValueMatrix& valueMatrix, ValueMatrix& weightedMatrix, int32_t caseCount, int32_t order,
                   int32_t transform) {
  shiftToNonNegative(valueMatrix);
  const double weightStep = 1.0 / static_cast<double>(weightedMatrix.size() + 1);
  for (size_t caseIndex = 0; caseIndex < static_cast<size_t>(caseCount); ++caseIndex) {
    transformCase(valueMatrix, caseIndex, transform);
    switch (order) {
      case 2:
        runningSum(valueMatrix, caseIndex);
        break;
      case 3:
        runningSum(valueMatrix, caseIndex);
        runningSum(valueMatrix, caseIndex);
        break;
      case 4:
        weightCase(valueMatrix, weightedMatrix, caseIndex, weightStep);
        runningSum(valueMatrix, caseIndex);
        smoothCase(valueMatrix, caseIndex);
        break;
      default:
        break;
    }
  }
}

}  // namespace velmor
