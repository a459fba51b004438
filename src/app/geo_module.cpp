// The program's stand-ins for the functions of libvelmor_geo.so (see geo_functions.h): the first
// call loads the module, every call goes on to the module's own function.
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "app/geo_functions.h"
#include "output/georeference.h"
#include "output/rank_geotiff.h"
#include "output/rank_map_png.h"

namespace velmor {
namespace {

constexpr const char* moduleName = "libvelmor_geo.so";

// The module lies beside the program in a build folder, and in ../lib/velmor from it once
// installed. Found from the program's own file, never from the environment or the working folder.
// That file's path holds no symbolic link, so ".." can be taken off by the letter.
std::array<std::filesystem::path, 2> modulePlaces() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path folder = error ? std::filesystem::path{} : program.parent_path();
  return {folder / moduleName, (folder / ".." / "lib" / "velmor" / moduleName).lexically_normal()};
}

const GeoFunctions& loadModule() {
  const std::array<std::filesystem::path, 2> places = modulePlaces();
  for (const std::filesystem::path& place : places) {
    if (place.is_relative() || ::access(place.c_str(), F_OK) != 0) continue;
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* reason = ::dlerror();
      throw GeoModuleUnavailable("Unable to load " + place.string() + ": " +
                                 (reason != nullptr ? reason : "unknown reason"));
    }
    auto* entry = reinterpret_cast<GeoFunctionsEntry>(::dlsym(module, geoFunctionsSymbol));
    const GeoFunctions* functions = entry == nullptr ? nullptr : entry();
    if (functions == nullptr || functions->size != sizeof(GeoFunctions)) {
      throw GeoModuleUnavailable("The module " + place.string() + " belongs to another build of velmor");
    }
    return *functions;
  }
  throw GeoModuleUnavailable(std::string{"Unable to find "} + moduleName + ", which reads and writes rasters, at " +
                             places[0].string() + " or " + places[1].string());
}

const GeoFunctions& geo() {
  // A failed load throws, so the next call tries again.
  static const GeoFunctions& functions = loadModule();
  return functions;
}

}  // namespace

void loadGeoModule() { geo(); }

std::optional<std::string> coordinateSystemWkt(std::string_view text) { return geo().coordinateSystemWkt(text); }

std::optional<std::string> esriCoordinateSystem(const std::string& wkt) { return geo().esriCoordinateSystem(wkt); }

MaybeError readTemplateRaster(const std::string& path, TemplateRaster& raster) {
  return geo().readTemplateRaster(path, raster);
}

MaybeError readInputRaster(const std::string& path, const RunSettings& settings, std::ostream& out,
                           InputTable& table, RasterCases& cases, unsigned threadCount) {
  return geo().readInputRaster(path, settings, out, table, cases, threadCount);
}

MaybeError writeRankMapPng(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                           const std::string& outputPrefix) {
  return geo().writeRankMapPng(rankGrid, settings, outputPrefix);
}

MaybeError writeRankGeoTiff(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                            const std::string& outputPrefix) {
  return geo().writeRankGeoTiff(rankGrid, settings, outputPrefix);
}

}  // namespace velmor
