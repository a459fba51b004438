#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "output/map_files.h"
#include "output/output_file.h"
#include "output/rank_map_settings.h"

namespace velmor {

// Writes the grid (settings.gridColumns wide, a whole number of rows) as a Cloud-Optimized
// GeoTIFF through GDAL into file, reserved by the caller (its temporary name): float32, no-data
// -9999, DEFLATE with the floating-point predictor, internal overviews (averages) where the grid is
// larger than one tile, the grid's transform and coordinate system when they are known, and the
// description's band description and metadata. Any GDAL failure gives "Unable to write output
// file " followed by the final name.
MaybeError writeRankGeoTiff(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                            const GridDescription& description, const OutputFile& file);

// The same for the levels of the grid's cells: int32, no-data 0, overviews of the nearest cell.
MaybeError writeLevelGeoTiff(const std::vector<int32_t>& levelGrid, const RankMapSettings& settings,
                             const GridDescription& description, const OutputFile& file);

}  // namespace velmor
