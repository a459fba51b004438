/*
 * Scans a rank grid for its value range and derives the colour scale's worst level from it.
 */
#include "output/colour_scale.h"

#include <algorithm>

namespace velmor {

ValueRange valueRange(const std::vector<float>& rankGrid) {
  ValueRange range;
  for (const float value : rankGrid) {
    if (isNoDataCell(value)) continue;
    // The first value replaces the initial zeros: values 3 and 5 give 3 to 5, not 0 to 5.
    range.lowest = range.empty ? value : std::min(range.lowest, value);
    range.highest = range.empty ? value : std::max(range.highest, value);
    range.empty = false;
  }
  return range;
}

ColourScale colourScaleOf(const ValueRange& range, bool valuesAreLevels) {
  ColourScale scale;
  scale.levels = valuesAreLevels;
  if (valuesAreLevels && !range.empty) scale.worstLevel = std::max(1.0, static_cast<double>(range.highest));
  return scale;
}

}  // namespace velmor
