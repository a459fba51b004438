#pragma once

#include <string>
#include <vector>

#include "core/error.h"

namespace velmor {

struct ResultSet;

// The value of grid cells where no record lies.
inline constexpr float noDataValue = -9999.0f;

// Writes the grid as little-endian float32 values, cell 0 first, to the set's rank grid (prefix +
// "rank"), and the same values as "ID\tRank" lines to its rank text (prefix + "rank.txt"; nothing
// after the tab for a no-data cell), the lines formatted on threadCount workers.
MaybeError writeRankFiles(const std::vector<float>& rankGrid, ResultSet& results, unsigned threadCount);

}  // namespace velmor
