#pragma once

#include <string>

#include "core/error.h"
#include "geo/georeference.h"

namespace velmor {

// The world file of a picture whose pixels are cells of the grid transform divided scale times
// in each direction: the six lines x size, row rotation, column rotation, y size, and the map
// position of the centre of the upper-left pixel.
std::string worldFileText(const GeoTransform& transform, int32_t scale);

// GDAL's side file of the picture (.aux.xml): the same transform and the coordinate system, for
// GIS tools that read no world file.
std::string auxiliaryXmlText(const GeoTransform& transform, int32_t scale, const std::string& coordinateSystem);

}  // namespace velmor
