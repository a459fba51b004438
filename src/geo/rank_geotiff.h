#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "output/rank_map_settings.h"

namespace velmor {

// Writes the grid (settings.gridColumns wide, a whole number of rows) to prefix + "rank.tif" as
// a Cloud-Optimized GeoTIFF through GDAL: float32, no-data -9999, DEFLATE with the
// floating-point predictor, internal overviews where the grid is larger than one tile, and the
// grid's transform and coordinate system when they are known. Written whole under a temporary
// name; any GDAL failure gives "Unable to write output file " followed by the name.
MaybeError writeRankGeoTiff(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                            const std::string& outputPrefix);

}  // namespace velmor
