/*
 * Computes the size and shape of the padded case rows and allocates the result vectors. Stride,
 * byte count and allocation all rest on caseRowStride, so a size checked beforehand matches what
 * shaping takes.
 */
#include "core/run_data.h"

#include <algorithm>

namespace velmor {

CaseVectors makeCaseVectors(int32_t caseCount) {
  const auto count = static_cast<size_t>(caseCount);
  return CaseVectors{std::vector<int32_t>(count), std::vector<int32_t>(count), std::vector<float>(count),
                     std::vector<int32_t>(count)};
}

size_t caseRowStride(size_t variableCount, bool weighted) {
  const size_t rowLength = weighted ? 2 * variableCount : variableCount;
  // Rounds up to a whole block: 5 weighted variables need 10 floats and get a stride of 16.
  return (rowLength + rowAlignment - 1) / rowAlignment * rowAlignment;
}

uint64_t caseRowsBytes(size_t caseCount, size_t variableCount, bool weighted) {
  const uint64_t rowBytes = caseRowStride(variableCount, weighted) * sizeof(float);
  if (rowBytes != 0 && caseCount > UINT64_MAX / rowBytes) return UINT64_MAX;
  return caseCount * rowBytes;
}

void shapeUnfilledCaseRows(CaseRows& rows, size_t caseCount, size_t variableCount, bool weighted) {
  rows.caseCount = caseCount;
  rows.variableCount = variableCount;
  rows.weighted = weighted;
  rows.stride = caseRowStride(variableCount, weighted);
  // Emptying first spares copying old values if the buffer has to grow.
  rows.data.clear();
  rows.data.resize(caseCount * rows.stride);
}

void shapeCaseRows(CaseRows& rows, size_t caseCount, size_t variableCount, bool weighted) {
  shapeUnfilledCaseRows(rows, caseCount, variableCount, weighted);
  // Needed because BulkAllocator leaves the resized elements uninitialised.
  std::fill(rows.data.begin(), rows.data.end(), 0.0f);
}

}  // namespace velmor
