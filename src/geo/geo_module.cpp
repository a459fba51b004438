#include "geo/geo_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <mutex>
#include <system_error>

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

MaybeError loadModule(const GeoFunctions*& functions) {
  const std::array<std::filesystem::path, 2> places = modulePlaces();
  for (const std::filesystem::path& place : places) {
    if (place.is_relative() || ::access(place.c_str(), F_OK) != 0) continue;
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* reason = ::dlerror();
      return Error{"Unable to load " + place.string() + ": " + (reason != nullptr ? reason : "unknown reason")};
    }
    auto* entry = reinterpret_cast<GeoFunctionsEntry>(::dlsym(module, geoFunctionsSymbol));
    functions = entry == nullptr ? nullptr : entry();
    if (functions == nullptr || functions->size != sizeof(GeoFunctions)) {
      functions = nullptr;
      return Error{"The module " + place.string() + " belongs to another build of velmor"};
    }
    return std::nullopt;
  }
  return Error{std::string{"Unable to find "} + moduleName + ", which reads and writes rasters, at " +
               places[0].string() + " or " + places[1].string()};
}

}  // namespace

MaybeError loadGeoModule(const GeoFunctions*& functions) {
  static std::mutex loading;
  static const GeoFunctions* loaded = nullptr;
  const std::lock_guard<std::mutex> lock(loading);
  if (loaded == nullptr) {
    if (MaybeError error = loadModule(loaded)) return error;
  }
  functions = loaded;
  return std::nullopt;
}

}  // namespace velmor
