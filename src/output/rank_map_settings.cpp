#include "output/rank_map_settings.h"

#include <string>

namespace velmor {

MaybeError checkGridColumns(int32_t gridSize, int32_t gridColumns) {
  if (gridSize > 0 && gridColumns > 0 && gridSize % gridColumns == 0) return std::nullopt;
  return Error{"Grid of " + std::to_string(gridSize) + " cells does not divide into rows of " +
               std::to_string(gridColumns) + " columns"};
}

}  // namespace velmor
