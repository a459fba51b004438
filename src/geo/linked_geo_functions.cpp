/*
 * Fills the function table with the functions linked into the same binary and hands out a pointer
 * to it, without ever reporting an error.
 */
#include "geo/geo_functions.h"
#include "geo/georeference.h"
#include "geo/rank_geotiff.h"
#include "geo/rank_map_png.h"
#include "geo/read_input_raster.h"
#include "geo/template_raster.h"

namespace velmor {

MaybeError linkedGeoFunctions(const GeoFunctions*& functions) {
  // Constant with static storage, so the pointer outlives the call and needs no lock.
  static constexpr GeoFunctions linked{
      .size = sizeof(GeoFunctions),
      .coordinateSystemWkt = coordinateSystemWkt,
      .esriCoordinateSystem = esriCoordinateSystem,
      .readTemplateRaster = readTemplateRaster,
      .readInputRaster = readInputRaster,
      .writeRankMapPng = writeRankMapPng,
      .writeRankGeoTiff = writeRankGeoTiff,
      .writeLevelGeoTiff = writeLevelGeoTiff,
  };
  functions = &linked;
  return std::nullopt;
}

}  // namespace velmor
