#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bulk_allocator.h"

namespace velmor {

// Case-major values, as the input phase loads them and the fast engine compares them: case c's
// row starts at c * stride and holds its variableCount values, then (order 4) its
// variableCount weighted values, then zeros up to the stride, a multiple of rowAlignment.
struct CaseRows {
  size_t caseCount = 0;
  size_t variableCount = 0;
  bool weighted = false;
  size_t stride = 0;
  std::vector<float, BulkAllocator<float>> data;

  float* row(size_t caseIndex) { return data.data() + caseIndex * stride; }
  const float* row(size_t caseIndex) const { return data.data() + caseIndex * stride; }
};

// Rows are padded to whole blocks of 8 floats, the width of the vectorised comparisons.
inline constexpr size_t rowAlignment = 8;

// The floats from one case's row to the next for these counts.
size_t caseRowStride(size_t variableCount, bool weighted);

// The bytes the rows of these counts take (saturating instead of overflowing).
uint64_t caseRowsBytes(size_t caseCount, size_t variableCount, bool weighted);

// Shapes rows of zeros for the counts (weighted values too when weighted is set).
void shapeCaseRows(CaseRows& rows, size_t caseCount, size_t variableCount, bool weighted);

// Shapes the rows without writing them: the caller fills every value of every row, padding
// included.
void shapeUnfilledCaseRows(CaseRows& rows, size_t caseCount, size_t variableCount, bool weighted);

// The per-case results of a ranking run, all in case order (position u is case u).
struct CaseVectors {
  std::vector<int32_t> caseNo;     // u
  std::vector<int32_t> caseRank;   // level, 1 = best
  std::vector<float> caseRank01;   // rank value
  std::vector<int32_t> caseFlag;   // 1 while the case has no level
};

// Four vectors of caseCount zeros.
CaseVectors makeCaseVectors(int32_t caseCount);

}  // namespace velmor
