#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/run_settings.h"
#include "input/raster_grid.h"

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
  Order order;                      // what was ranked, for the legend
  Direction direction;
  std::string coordinateSystem;     // WKT, from --crs or the --like raster; empty: none
  std::string likeRaster;           // --like: the raster whose grid the rank grid takes
  int32_t gridRows = 0;             // with --like: the raster's rows, which the link file's cells must fill
  std::optional<GeoTransform> likeTransform;  // with --like: the raster's own georeference
};

// Takes the shape, georeference and coordinate system of the --like raster into the settings.
void takeTemplateRaster(RankMapSettings& settings, const TemplateRaster& raster);

// Where the grid lies on the map: the --like raster's transform, or the one --cell-size and
// --origin give (north up, square cells); nothing when neither is known.
std::optional<GeoTransform> gridTransform(const RankMapSettings& settings);

// The number of rows of a grid of gridSize cells; only meaningful once checkGridShape passed.
inline int32_t gridRowCount(int32_t gridSize, int32_t gridColumns) { return gridSize / gridColumns; }

// Fails unless the grid is a positive multiple of gridColumns (a grid without cells has no map),
// and, with a --like raster, unless it is exactly the raster's cell count; that message names the
// link file's own count, and a hint the rank values that made the grid larger. Never touches a file.
MaybeError checkGridShape(const LinkData& link, const RankMapSettings& settings, const std::string& linkFile);

}  // namespace velmor
