/*
 * Keeps findings per column in a list plus a map from column to list index; the two grow and are
 * cleared together.
 */
#include "input/column_findings.h"

namespace velmor {

void countColumnFinding(ColumnFindings& found, uint64_t fileLine, size_t column, std::string_view token) {
  // The index is the list's size before the append; try_emplace leaves a known column's index
  // alone.
  const auto [place, isNew] = found.positions.try_emplace(column, found.findings.size());
  if (isNew) found.findings.emplace_back();
  countFinding(found.findings[place->second], fileLine, column, token);
}

void clearColumnFindings(ColumnFindings& found) {
  found.findings.clear();
  found.positions.clear();
}

}  // namespace velmor
