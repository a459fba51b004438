#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/error.h"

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

// Reads the shape, geotransform and coordinate system of any raster GDAL opens; fails with
// "Unable to open raster " and the path when GDAL cannot open it.
MaybeError readTemplateRaster(const std::string& path, TemplateRaster& raster);

}  // namespace velmor
