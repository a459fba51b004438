#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/input_findings.h"

namespace velmor {

// One kind of finding counted per column, held only for the columns that have one: a part of a
// table with a million columns and a few doubtful values holds a few findings, not a million.
struct ColumnFindings {
  std::vector<Finding> findings;  // one per column found, in the order of their first occurrence
  std::unordered_map<size_t, size_t> positions;  // a column's place in findings
};

// Counts one occurrence in the column, as countFinding does.
void countColumnFinding(ColumnFindings& found, uint64_t fileLine, size_t column, std::string_view token);

// Forgets every finding; keeps the room they took.
void clearColumnFindings(ColumnFindings& found);

}  // namespace velmor
