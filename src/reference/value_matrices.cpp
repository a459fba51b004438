/*
 * Copies values between the two layouts, one case at a time. In a row the weighted values follow
 * the plain ones, so with 3 variables the weighted value of variable 1 is at index 4.
 */
#include "reference/value_matrices.h"

namespace velmor {

CaseRows toCaseRows(const ValueMatrix& valueMatrix, const ValueMatrix& weightedMatrix, size_t caseCount) {
  CaseRows rows;
  const size_t variableCount = valueMatrix.size();
  // An empty weightedMatrix is what marks the data as unweighted.
  shapeCaseRows(rows, caseCount, variableCount, !weightedMatrix.empty());
  for (size_t c = 0; c < caseCount; ++c) {
    float* row = rows.row(c);
    for (size_t m = 0; m < variableCount; ++m) row[m] = valueMatrix[m][c];
    if (rows.weighted) {
      for (size_t m = 0; m < variableCount; ++m) row[variableCount + m] = weightedMatrix[m][c];
    }
  }
  return rows;
}

void toValueMatrices(const CaseRows& rows, ValueMatrix& valueMatrix, ValueMatrix& weightedMatrix) {
  const size_t variableCount = rows.variableCount;
  valueMatrix.assign(variableCount, std::vector<float>(rows.caseCount));
  // Without weighted values the matrix gets no rows, so the loop below copies nothing and
  // toCaseRows recognises the result as unweighted.
  weightedMatrix.assign(rows.weighted ? variableCount : 0, std::vector<float>(rows.caseCount));
  for (size_t c = 0; c < rows.caseCount; ++c) {
    const float* row = rows.row(c);
    for (size_t m = 0; m < variableCount; ++m) valueMatrix[m][c] = row[m];
    for (size_t m = 0; m < weightedMatrix.size(); ++m) weightedMatrix[m][c] = row[variableCount + m];
  }
}

}  // namespace velmor
