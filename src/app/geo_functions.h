#pragma once

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/run_settings.h"
#include "input/read_input_raster.h"
#include "input/template_raster.h"
#include "output/rank_map_settings.h"

namespace velmor {

// What the program does through GDAL and libgd: reading rasters and coordinate systems, writing
// the GeoTIFF and the map with its lettering. Those libraries bring well over a hundred shared
// libraries whose loading takes longer than a small run, so the program keeps these functions in
// a module of their own (libvelmor_geo.so) and loads it only when a run needs one of them. The
// tests, benchmarks and the Python module link them directly.
struct GeoFunctions {
  size_t size;  // sizeof(GeoFunctions) as the module was built: a module from another build differs
  std::optional<std::string> (*coordinateSystemWkt)(std::string_view text);
  std::optional<std::string> (*esriCoordinateSystem)(const std::string& wkt);
  MaybeError (*readTemplateRaster)(const std::string& path, TemplateRaster& raster);
  MaybeError (*readInputRaster)(const std::string& path, const RunSettings& settings, std::ostream& out,
                                InputTable& table, RasterCases& cases, unsigned threadCount);
  MaybeError (*writeRankMapPng)(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                                const std::string& outputPrefix);
  MaybeError (*writeRankGeoTiff)(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                                 const std::string& outputPrefix);
};

// The module's one exported symbol: a function returning its table.
inline constexpr const char* geoFunctionsSymbol = "velmorGeoFunctions";
using GeoFunctionsEntry = const GeoFunctions* (*)();

// In the program: loads the module unless it is loaded; throws GeoModuleUnavailable when it
// cannot.
void loadGeoModule();

// Thrown by the program's stand-ins for these functions when the module cannot be loaded; the
// driver reports it like any failed phase.
struct GeoModuleUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace velmor
