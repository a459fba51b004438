#pragma once

#include <string>

#include "output/colour_scale.h"

namespace velmor {

// The QGIS style of the rank GeoTIFF (prefix + "rank.qml", which QGIS loads with prefix +
// "rank.tif"): a pseudocolour ramp of the 256 viridis colours over the range of the map picture,
// so that QGIS shows the grid as the picture does; rank values from 0 (dark) to 1 (bright), levels
// from the largest level in the grid (dark) to level 1 (bright). No-data cells stay transparent.
std::string rankStyleText(const ValueRange& range, bool valuesAreLevels);

}  // namespace velmor
