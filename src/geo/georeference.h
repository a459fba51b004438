#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "input/raster_grid.h"

namespace velmor {

// A coordinate system given as an EPSG code, WKT or PROJ string, as WKT; nothing when GDAL does
// not understand the text.
std::optional<std::string> coordinateSystemWkt(std::string_view text);

// The coordinate system in the WKT dialect of ESRI .prj files; nothing when it cannot be
// converted.
std::optional<std::string> esriCoordinateSystem(const std::string& wkt);

}  // namespace velmor
