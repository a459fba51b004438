#pragma once

#include <string>

#include "core/error.h"
#include "input/raster_grid.h"

namespace velmor {

// Reads the shape, geotransform and coordinate system of any raster GDAL opens; fails with
// "Unable to open raster " and the path when GDAL cannot open it.
MaybeError readTemplateRaster(const std::string& path, TemplateRaster& raster);

}  // namespace velmor
