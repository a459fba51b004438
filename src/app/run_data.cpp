/*
 * Shapes and converts case rows: one flat float buffer in which each case takes a fixed stride,
 * its values first and, when weighted, the weighted values right after them. The size estimate and
 * the allocation share one stride calculation, so they agree. The matrices hold the same numbers
 * by variable, then case.
 */
#include "app/run_data.h"

#include <algorithm>

namespace velmor {

CaseVectors makeCaseVectors(int32_t caseCount) {
  const auto count = static_cast<size_t>(caseCount);
  return CaseVectors{std::vector<int32_t>(count), std::vector<int32_t>(count), std::vector<float>(count),
                     std::vector<int32_t>(count)};
}

namespace {

size_t rowStride(size_t variableCount, bool weighted) {
  const size_t rowLength = weighted ? 2 * variableCount : variableCount;
  // Rounds up to a multiple of rowAlignment: if that were 16, 5 weighted variables would need 10
  // floats and take 16.
  return (rowLength + rowAlignment - 1) / rowAlignment * rowAlignment;
}

}  // namespace

uint64_t caseRowsBytes(size_t caseCount, size_t variableCount, bool weighted) {
  const uint64_t rowBytes = rowStride(variableCount, weighted) * sizeof(float);
  // A product too large for 64 bits gives UINT64_MAX instead of wrapping; the zero test protects
  // the division.
  if (rowBytes != 0 && caseCount > UINT64_MAX / rowBytes) return UINT64_MAX;
  return caseCount * rowBytes;
}

void shapeUnfilledCaseRows(CaseRows& rows, size_t caseCount, size_t variableCount, bool weighted) {
  rows.caseCount = caseCount;
  rows.variableCount = variableCount;
  rows.weighted = weighted;
  rows.stride = rowStride(variableCount, weighted);
  rows.data.clear();
  rows.data.resize(caseCount * rows.stride);
}

void shapeCaseRows(CaseRows& rows, size_t caseCount, size_t variableCount, bool weighted) {
  shapeUnfilledCaseRows(rows, caseCount, variableCount, weighted);
  // Covers the padding at the end of each row too, which toCaseRows does not write.
  std::fill(rows.data.begin(), rows.data.end(), 0.0f);
}

CaseRows toCaseRows(const ValueMatrix& valueMatrix, const ValueMatrix& weightedMatrix, size_t caseCount) {
  CaseRows rows;
  const size_t variableCount = valueMatrix.size();
  // A weightedMatrix that is not empty must match valueMatrix in variables, and both need
  // caseCount values in each.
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
  // Stays empty for unweighted rows, which toCaseRows reads back as unweighted.
  weightedMatrix.assign(rows.weighted ? variableCount : 0, std::vector<float>(rows.caseCount));
  for (size_t c = 0; c < rows.caseCount; ++c) {
    const float* row = rows.row(c);
    for (size_t m = 0; m < variableCount; ++m) valueMatrix[m][c] = row[m];
    for (size_t m = 0; m < weightedMatrix.size(); ++m) weightedMatrix[m][c] = row[variableCount + m];
  }
}

}  // namespace velmor
