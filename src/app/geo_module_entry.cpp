// The entry of libvelmor_geo.so: the table of its functions, for the program to load.
#include "app/geo_functions.h"
#include "output/georeference.h"
#include "output/rank_geotiff.h"
#include "output/rank_map_png.h"

extern "C" __attribute__((visibility("default"))) const velmor::GeoFunctions* velmorGeoFunctions() {
  static constexpr velmor::GeoFunctions functions{
      .size = sizeof(velmor::GeoFunctions),
      .coordinateSystemWkt = velmor::coordinateSystemWkt,
      .esriCoordinateSystem = velmor::esriCoordinateSystem,
      .readTemplateRaster = velmor::readTemplateRaster,
      .readInputRaster = velmor::readInputRaster,
      .writeRankMapPng = velmor::writeRankMapPng,
      .writeRankGeoTiff = velmor::writeRankGeoTiff,
  };
  return &functions;
}
