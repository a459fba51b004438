/*
 * Flags the rows of a row-major array that hold only finite, unmasked values, then packs those
 * rows together without gaps.
 */
#include "case_rows.h"

#include <algorithm>
#include <cmath>

namespace velmor {

std::vector<uint8_t> caseRowFlags(const float* values, const bool* mask, size_t rows, size_t columns) {
  std::vector<uint8_t> isCase(rows, 1);
  for (size_t row = 0; row < rows; ++row) {
    const float* rowValues = values + row * columns;
    const bool* rowMask = mask ? mask + row * columns : nullptr;
    for (size_t column = 0; column < columns; ++column) {
      if (!std::isfinite(rowValues[column]) || (rowMask && rowMask[column])) {
        isCase[row] = 0;
        break;
      }
    }
  }
  return isCase;
}

ArrayTable caseRowsTable(const float* values, size_t columns, const std::vector<uint8_t>& isCase,
                         std::vector<float>& storage) {
  // Flags must be exactly 0 or 1, since this counts ones while the loop copies every nonzero row;
  // flags 1, 0, 1 with two columns need four floats.
  const size_t caseCount = static_cast<size_t>(std::count(isCase.begin(), isCase.end(), uint8_t{1}));
  storage.resize(caseCount * columns);
  float* next = storage.data();
  for (size_t row = 0; row < isCase.size(); ++row) {
    if (!isCase[row]) continue;
    next = std::copy_n(values + row * columns, columns, next);
  }
  // The table points into storage, which must outlive it and not be resized meanwhile.
  return ArrayTable{storage.data(), caseCount, columns};
}

}  // namespace velmor
