#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// The raster format whose signature a file's first bytes hold: "TIFF", "BigTIFF", "NetCDF" or
// "HDF5" (which NetCDF-4 files are too); none for any other start, a text table's among them.
std::optional<std::string_view> rasterFormatOf(std::string_view firstBytes);

// The same for a regular file, from its first 8 bytes; none when it cannot be read, and for
// anything else (a pipe), which is not read at all.
std::optional<std::string_view> rasterFormatOfFile(const std::string& path);

}  // namespace velmor
