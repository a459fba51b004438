/*
 * Prepares a variable-major matrix in place: one minimum over all variables sets a common shift,
 * then prepareCase works on each case through column views that write straight into the matrices.
 */
#include "reference/prepare_values.h"

#include <cstddef>

#include "prepare/prepare_case.h"

namespace velmor {
namespace {

// One case's values in the variable-major matrix.
struct MatrixColumn {
  ValueMatrix& matrix;
  size_t caseIndex;
  float& operator[](size_t variable) const { return matrix[variable][caseIndex]; }
};

}  // namespace

void prepareValues(ValueMatrix& valueMatrix, ValueMatrix& weightedMatrix, int32_t caseCount, Order order,
                   Transform transform) {
  float minimum = minimumStart;
  for (const std::vector<float>& row : valueMatrix) {
    // A NaN never compares smaller, so it leaves the minimum alone.
    for (const float value : row) minimum = value < minimum ? value : minimum;
  }
  if (minimum < 0.0f) {
    for (std::vector<float>& row : valueMatrix) {
      for (float& value : row) value = shifted(value, minimum);
    }
  }
  // With 3 weighted variables the step is 1/4; with an empty weighted matrix it is 1.
  const double weightStep = 1.0 / static_cast<double>(weightedMatrix.size() + 1);
  for (size_t c = 0; c < static_cast<size_t>(caseCount); ++c) {
    prepareCase(MatrixColumn{valueMatrix, c}, MatrixColumn{weightedMatrix, c}, valueMatrix.size(), order, transform,
                weightStep);
  }
}

}  // namespace velmor
