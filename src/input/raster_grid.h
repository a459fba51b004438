#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "input/link_file.h"

namespace velmor {

// GDAL's affine transform from a cell corner (column, row) to map coordinates:
// x = [0] + column [1] + row [2], y = [3] + column [4] + row [5].
using GeoTransform = std::array<double, 6>;

// The shape and map position of a raster that the rank grid is laid out like.
struct TemplateRaster {
  int32_t columns = 0;
  int32_t rows = 0;
  std::optional<GeoTransform> transform;  // none when the raster has no georeference
  std::string coordinateSystem;           // WKT; empty when the raster has none
};

// Where the cases of a raster input lie: the raster is its own link file.
struct RasterCases {
  TemplateRaster grid;  // shape, geotransform and coordinate system of the input raster
  LinkData link;        // gridSize: every pixel; cellIndex[c]: the pixel of case c, row × columns + column
};

}  // namespace velmor
