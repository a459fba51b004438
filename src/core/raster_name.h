#pragma once

#include <string>

namespace velmor {

// The file a raster name reads: the name itself, or the file part of a name that says which
// driver reads which part of a file, between quotes (NETCDF:"yields.nc":yield) or between the
// first two colons (NETCDF:yields.nc:yield).
std::string fileOfRasterName(const std::string& name);

}  // namespace velmor
