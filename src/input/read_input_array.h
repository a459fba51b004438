#pragma once

#include <cstddef>

#include "core/error.h"
#include "core/run_settings.h"
#include "input/read_input_table.h"

namespace velmor {

// Values already in memory, as an array holds a table: caseCount rows of columnCount values, row
// after row, with no gap.
struct ArrayTable {
  const float* values = nullptr;
  size_t caseCount = 0;
  size_t columnCount = 0;
};

// The input phase for an array: screens the columns as a table's are (screenColumns), shapes the
// rows once and stores the values of the kept columns, with room for the weighted values for
// order 4. Every value must be finite: the first that is not, row by row, is the error, as a
// value out of range ends the reading of a table. Reads the array in place and copies nothing but
// the kept values into the rows, in parts over threadCount workers (0: one per processor); leaves
// the variable names empty.
MaybeError readInputArray(const ArrayTable& array, const RunSettings& settings, InputTable& table,
                          unsigned threadCount);

}  // namespace velmor
