#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "input/input_findings.h"

namespace velmor {

// Values that programs write where a raster has no data, as single precision reads them: GDAL's
// and ESRI's -9999 and -99999, the lowest float, netCDF's default fill of floats and doubles,
// and Fortran models' +-1e20.
struct FillValue {
  float value;
  std::string_view text;  // as the user would write it after --nodata
};

inline constexpr std::array<FillValue, 6> usualFillValues{{
    {-9999.0f, "-9999"},
    {-99999.0f, "-99999"},
    {-3.4028235e38f, "-3.4028235e38"},
    {9.9692099683868690e36f, "9.96921e36"},
    {-1e20f, "-1e20"},
    {1e20f, "1e20"},
}};

// The position of value among usualFillValues; -1 when it is none of them.
inline int usualFillIndex(float value) {
  for (size_t index = 0; index < usualFillValues.size(); ++index) {
    if (value == usualFillValues[index].value) return static_cast<int>(index);
  }
  return -1;
}

// Pixels that hold the same usual fill value in every band, counted per value.
using FillPixelCounts = std::array<uint64_t, usualFillValues.size()>;

// The pixels of a raster stack that are cases although every band holds the fill value there: the
// value that fills the most of them, with its count and the --nodata that would leave them out.
// Only called for a count that is not 0.
FindingReport fillValueReport(const std::string& path, const FillPixelCounts& counts);

}  // namespace velmor
