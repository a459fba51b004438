/*
 * Decides which columns vary against case 0 and turns that verdict into a count and packed row
 * positions. With several processes, the flags must be combined before either is derived, or
 * processes could disagree on the shape of a row.
 */
#include "input/screening.h"

#include <algorithm>

namespace velmor {

void combineKeepFlags(const ProcessGroup& processes, std::vector<int32_t>& keepFlags) {
  // The OR works on bytes, so the 0/1 flags are narrowed and widened again without loss.
  std::vector<uint8_t> varies(keepFlags.begin(), keepFlags.end());
  processes.orBytes(varies.data(), varies.size());
  std::copy(varies.begin(), varies.end(), keepFlags.begin());
}

int32_t keptColumnCount(const std::vector<int32_t>& keepFlags) {
  // Summing counts columns only because a flag is exactly 0 or 1.
  int32_t kept = 0;
  for (const int32_t flag : keepFlags) kept += flag;
  return kept;
}

std::vector<int32_t> keptColumnPositions(const std::vector<int32_t>& keepFlags) {
  // Flags 1, 0, 1 give positions 0, -1, 1.
  std::vector<int32_t> positions(keepFlags.size(), -1);
  int32_t next = 0;
  for (size_t column = 0; column < positions.size(); ++column) {
    if (keepFlags[column] != 0) positions[column] = next++;
  }
  return positions;
}

std::vector<int32_t> screenColumns(const float* values, size_t caseCount, size_t columnCount, size_t rowStride) {
  std::vector<int32_t> keepFlags(columnCount, 0);
  size_t constantSoFar = columnCount;
  size_t columnsNeeded = columnCount;  // up to the last column still constant
  // With fewer than two cases the loop never runs and every flag stays 0.
  for (size_t caseIndex = 1; caseIndex < caseCount && constantSoFar > 0; ++caseIndex) {
    const float* row = values + caseIndex * rowStride;
    for (size_t column = 0; column < columnsNeeded; ++column) {
      // Skipping columns already kept makes constantSoFar drop once per column.
      if (keepFlags[column] == 0 && differsFromCase0(row[column], values[column])) {
        keepFlags[column] = 1;
        --constantSoFar;
      }
    }
    while (columnsNeeded > 0 && keepFlags[columnsNeeded - 1] != 0) --columnsNeeded;
  }
  return keepFlags;
}

}  // namespace velmor
