#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/error.h"
#include "output/rank_map_settings.h"
#include "output/result_set.h"

namespace velmor {

// The ESRI-style header (EHdr) that lets GDAL and QGIS open the rank grid as a raster: the shape,
// one band of little-endian float32 values in band-interleaved layout, the no-data value, and,
// when the grid's transform is known and north up (gridTransform), the map position of the
// upper-left cell's centre and the cell's width and height.
std::string gridHeaderText(int32_t rowCount, const RankMapSettings& settings);

// Writes gridHeaderText to the set's grid header (prefix + "rank.hdr", next to the rank grid), and
// with the grid's coordinate system in the WKT dialect of ESRI also that text to prefix + "rank.prj".
MaybeError writeGridHeader(int32_t rowCount, const RankMapSettings& settings,
                           const std::optional<std::string>& esriCoordinateSystem, ResultSet& results);

}  // namespace velmor
