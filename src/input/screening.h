#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/process_group.h"

namespace velmor {

// The screening of constant columns, shared by every input route: a column is kept when the value
// of some later case differs from case 0's (a NaN always differs); a column that never does
// says nothing about dominance and is dropped before the preparation.
inline bool differsFromCase0(float value, float case0Value) { return value != case0Value; }

// How many columns the flags keep (1 kept, 0 dropped).
int32_t keptColumnCount(const std::vector<int32_t>& keepFlags);

// Each column's position within a case's row, or -1 for a column dropped.
std::vector<int32_t> keptColumnPositions(const std::vector<int32_t>& keepFlags);

// Over processes that each screened their own cases, every process's flags ORed, on every process:
// a column is kept where it varies in any part.
void combineKeepFlags(const ProcessGroup& processes, std::vector<int32_t>& keepFlags);

// The keep flags of caseCount rows of columnCount values in memory, row after row, each row
// rowStride values from the last. Reads a later row only as far as the last column still constant,
// and stops at the first row after which no column is.
std::vector<int32_t> screenColumns(const float* values, size_t caseCount, size_t columnCount, size_t rowStride);

}  // namespace velmor
