#include "geo/local_raster.h"

#include <cpl_conv.h>
#include <cpl_minixml.h>
#include <cpl_string.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "core/raster_name.h"
#include "geo/gdal_start.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;

// GDAL's short names of the drivers of the formats read; the null ends the list for GDAL.
constexpr std::array<const char*, 11> allowedDrivers{"GTiff", "netCDF",  "HDF5", "HDF5Image",   "VRT",  "ENVI",
                                                    "EHdr",  "AAIGrid", "GPKG", "JP2OpenJPEG", nullptr};

// A VRT in a VRT in ... this deep is refused rather than followed further.
constexpr int deepestVrt = 8;

bool contains(std::string_view text, std::string_view part) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find(part) != std::string::npos;
}

std::optional<std::string> refusal(const std::string& name, int depth);

// Every file that the VRT's elements take values from, checked in turn; raw bands and Python
// pixel functions refused.
std::optional<std::string> vrtRefusal(const std::string& vrt, const CPLXMLNode* node, int depth) {
  for (; node != nullptr; node = node->psNext) {
    if (node->eType != CXT_Element) continue;
    const std::string_view element = node->pszValue;
    if (element == "VRTRasterBand" && EQUAL(CPLGetXMLValue(node, "subClass", ""), "VRTRawRasterBand")) {
      return "the VRT " + vrt + " reads a file as raw pixels";
    }
    if (element == "VRTRasterBand" && EQUAL(CPLGetXMLValue(node, "PixelFunctionLanguage", "C"), "Python")) {
      return "the VRT " + vrt + " computes pixels with Python code";
    }
    if (element == "SourceFilename" || element == "SourceDataset") {
      std::string source = CPLGetXMLValue(node, nullptr, "");
      if (CPLTestBool(CPLGetXMLValue(node, "relativeToVRT", "0")) && !source.empty() && source.front() != '/') {
        source = (fs::path(vrt).parent_path() / source).string();
      }
      if (std::optional<std::string> why = refusal(source, depth + 1)) return why;
    }
    if (std::optional<std::string> why = vrtRefusal(vrt, node->psChild, depth)) return why;
  }
  return std::nullopt;
}

// Nothing for a name that GDAL may try to open: a missing file or one of another format then
// fails to open as before. A VRT's source (depth above 0) must be a file of the formats read.
std::optional<std::string> refusal(const std::string& name, int depth) {
  if (depth > deepestVrt) return "VRTs nest deeper than " + std::to_string(deepestVrt) + " levels";
  if (contains(name, "/vsi") || contains(name, "://")) return name + " is not a local file";
  const std::string file = fileOfRasterName(name);
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) return name + " is not a regular file";
  if (!fs::is_regular_file(status)) return depth == 0 ? std::nullopt : std::optional{name + " is not a local file"};
  GDALDriverH driver = GDALIdentifyDriverEx(file.c_str(), GDAL_OF_RASTER, allowedDrivers.data(), nullptr);
  if (driver == nullptr) {
    return depth == 0 ? std::nullopt : std::optional{name + " is not a raster file of the formats read"};
  }
  if (!EQUAL(GDALGetDriverShortName(driver), "VRT")) return std::nullopt;
  CPLXMLNode* tree = CPLParseXMLFile(file.c_str());
  if (tree == nullptr) return "the VRT " + file + " cannot be read";
  std::optional<std::string> why = vrtRefusal(file, tree, depth);
  CPLDestroyXMLNode(tree);
  return why;
}

}  // namespace

std::optional<std::string> rasterNameRefusal(const std::string& name) {
  startGdal();
  return refusal(name, 0);
}

GDALDatasetH openLocalRaster(const std::string& name) {
  startGdal();
  return GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, allowedDrivers.data(), nullptr, nullptr);
}

}  // namespace velmor
