#pragma once

#include <cmath>
#include <vector>

#include "output/rank_files.h"

namespace velmor {

// A cell of the rank grid without a value: the no-data value, or NaN.
inline bool isNoDataCell(float value) { return value == noDataValue || std::isnan(value); }

// The lowest and the highest value on the grid, no-data cells left out.
struct ValueRange {
  float lowest = 0.0f;
  float highest = 0.0f;
  bool empty = true;
};

ValueRange valueRange(const std::vector<float>& rankGrid);

// Where a value lies on the colour scale of the maps, 0 (worst, the dark end) to 1 (best, the
// bright end): a rank value is its own position; levels run from 1 (best) to the largest level in
// the grid (worst).
struct ColourScale {
  bool levels = false;
  double worstLevel = 1.0;

  double position(float value) const {
    if (!levels) return value;
    return worstLevel > 1.0 ? (worstLevel - value) / (worstLevel - 1.0) : 1.0;
  }
};

ColourScale colourScaleOf(const ValueRange& range, bool valuesAreLevels);

}  // namespace velmor
