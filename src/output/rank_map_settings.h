#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"

namespace velmor {

// A point in map coordinates.
struct MapPoint {
  double x = 0.0;
  double y = 0.0;
};

// How the rank grid is laid out as a raster and drawn as a map. With gridColumns 0 the grid has
// no shape: neither the raster header nor the map picture is written.
struct RankMapSettings {
  int32_t gridColumns = 0;          // cells per row; cell index = row x gridColumns + column, row 0 on top
  std::optional<double> cellSize;   // width and height of a cell in map units; given with origin
  std::optional<MapPoint> origin;   // upper-left corner of the upper-left cell
  bool valuesAreLevels = false;     // the rank values are levels (1 best) rather than values in [0;1]
};

// The number of rows of a grid of gridSize cells; only meaningful once checkGridColumns passed.
inline int32_t gridRowCount(int32_t gridSize, int32_t gridColumns) { return gridSize / gridColumns; }

// Fails unless gridSize is a positive multiple of gridColumns (a grid without cells has no map).
// Never touches a file.
MaybeError checkGridColumns(int32_t gridSize, int32_t gridColumns);

}  // namespace velmor
