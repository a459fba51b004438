#include "geo/georeference.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>

#include "geo/gdal_start.h"

namespace velmor {
namespace {

std::optional<std::string> exportWkt(const OGRSpatialReference& reference) {
  char* text = nullptr;
  const OGRErr result = reference.exportToWkt(&text);
  std::optional<std::string> wkt;
  if (result == OGRERR_NONE && text != nullptr) wkt = text;
  CPLFree(text);
  return wkt;
}

// Reads a coordinate system given by a user. The text may only describe it: GDAL would also
// take a file name or an address and read it, which a coordinate system given on a command line
// or found in a raster must never make the program do.
bool readCoordinateSystem(OGRSpatialReference& reference, const char* text) {
  return reference.SetFromUserInput(text, OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) ==
         OGRERR_NONE;
}

}  // namespace

std::optional<std::string> coordinateSystemWkt(std::string_view text) {
  startGdal();
  const std::string userInput(text);
  OGRSpatialReference reference;
  if (userInput.empty() || !readCoordinateSystem(reference, userInput.c_str())) return std::nullopt;
  return exportWkt(reference);
}

std::optional<std::string> esriCoordinateSystem(const std::string& wkt) {
  startGdal();
  OGRSpatialReference reference;
  if (!readCoordinateSystem(reference, wkt.c_str()) || reference.morphToESRI() != OGRERR_NONE) return std::nullopt;
  return exportWkt(reference);
}

}  // namespace velmor
