#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/process_group.h"
#include "core/run_settings.h"
#include "input/raster_grid.h"
#include "input/read_input_table.h"
#include "output/map_files.h"
#include "output/output_file.h"
#include "output/rank_map_settings.h"

namespace velmor {

// Everything the rest of the system does through GDAL and libgd: reading rasters and coordinate
// systems, writing the GeoTIFF and the map with its lettering. Those libraries bring well over a
// hundred shared libraries whose loading takes longer than a small run, so the program keeps
// these functions in a module of their own (libvelmor_geo.so) and loads it only when a run needs
// one of them (geo_module.h); the tests, benchmarks and the Python module link them
// (linkedGeoFunctions). Either way callers reach them through this table only. The writers fill
// files the caller created and never create, name or remove one: the module keeps its own copy of
// the program's code, and the table of temporary files that a signal empties is the program's.
struct GeoFunctions {
  size_t size;  // sizeof(GeoFunctions) as the module was built: a module from another build differs
  std::optional<std::string> (*coordinateSystemWkt)(std::string_view text);
  std::optional<std::string> (*esriCoordinateSystem)(const std::string& wkt);
  MaybeError (*readTemplateRaster)(const std::string& path, TemplateRaster& raster);
  MaybeError (*readInputRaster)(const std::string& path, const RunSettings& settings, std::ostream& out,
                                InputTable& table, RasterCases& cases, std::vector<std::string>& warnings,
                                unsigned threadCount, const ProcessGroup* processes);
  MaybeError (*writeRankMapPng)(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                                const MapPictureFiles& files);
  MaybeError (*writeRankGeoTiff)(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                                 const GridDescription& description, const OutputFile& file);
  MaybeError (*writeLevelGeoTiff)(const std::vector<int32_t>& levelGrid, const RankMapSettings& settings,
                                  const GridDescription& description, const OutputFile& file);
};

// What GDAL appends to the name of the GeoTIFF it writes for the overviews it builds meanwhile:
// the caller of writeRankGeoTiff removes that file with the GeoTIFF's temporary one.
inline constexpr std::string_view overviewWorkSuffix = ".ovr.tmp";

// Gives the table, loading it first where it is loaded; an error when it cannot be had.
using GeoFunctionsSource = MaybeError (*)(const GeoFunctions*& functions);

// The table of the functions linked into this binary (library velmor_geo); never fails.
MaybeError linkedGeoFunctions(const GeoFunctions*& functions);

}  // namespace velmor
