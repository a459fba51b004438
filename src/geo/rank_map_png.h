#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "geo/map_legend.h"
#include "output/map_files.h"
#include "output/rank_map_settings.h"

namespace velmor {

// The longest side, in pixels, up to which a small grid's picture is scaled.
inline constexpr int32_t mapPictureSide = 512;

// The largest whole factor that keeps a picture of the grid at most mapPictureSide pixels on its
// longer side; 1 when the grid is that large already.
int32_t mapScale(int32_t columnCount, int32_t rowCount);

// Draws the grid (gridColumns wide, a whole number of rows) with the viridis colours, each cell as
// a square of scale x scale pixels from the upper-left corner: rank value 1 (or level 1) at the
// bright end, rank value 0 (or the largest level in the grid) at the dark end; no-data cells fully
// transparent. The legend (drawLegend) lies below the map; the picture is as wide as the wider of
// the two, transparent beside the map.
RankMapPicture drawRankMap(const std::vector<float>& rankGrid, const RankMapSettings& settings, int32_t scale);

// Draws the map at mapScale and writes it as a PNG file into files.picture through libpng; any
// libpng failure gives "Unable to write output file " followed by its name. Where the grid's place
// on the map is known and the caller gave them, the picture's world file and GDAL side file follow.
MaybeError writeRankMapPng(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                           const MapPictureFiles& files);

}  // namespace velmor
