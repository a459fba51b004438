#pragma once
// The rows of an array that are cases when invalid values are masked: a row holding a value that
// is not finite, or a masked value, is left out; the others are ranked as an array of them alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/read_input_array.h"

namespace velmor {

// One flag per row of a rows x columns array: 1 where every value is finite and none is masked.
// mask is one flag per value in the same order, or null for none. Reads each value once.
std::vector<uint8_t> caseRowFlags(const float* values, const bool* mask, size_t rows, size_t columns);

// The rows flagged as cases, in their order, copied into storage; the array over them.
ArrayTable caseRowsTable(const float* values, size_t columns, const std::vector<uint8_t>& isCase,
                         std::vector<float>& storage);

// One value per row: the cases' values in their order, fill on the rows that are no case.
template <typename Value>
std::vector<Value> spreadOverRows(const std::vector<Value>& perCase, const std::vector<uint8_t>& isCase, Value fill) {
  std::vector<Value> perRow(isCase.size(), fill);
  size_t caseNumber = 0;
  for (size_t row = 0; row < isCase.size(); ++row) {
    if (isCase[row]) perRow[row] = perCase[caseNumber++];
  }
  return perRow;
}

}  // namespace velmor
