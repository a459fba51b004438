#include "pipeline/run_options.h"

namespace velmor {
namespace {

constexpr size_t longestPath = 179;
constexpr size_t longestLinkPath = 255;

MaybeError checkLength(const std::string& path, size_t longest) {
  if (path.size() <= longest) return std::nullopt;
  return Error{"Path too long (at most " + std::to_string(longest) + " characters): " + path};
}

}  // namespace

bool needsGeoFunctions(const RunOptions& options) {
  return options.rasterInput || options.rankMap.gridColumns > 0 || !options.rankMap.likeRaster.empty();
}

MaybeError checkPathLengths(const RunPaths& paths, InputLayout inputLayout) {
  if (MaybeError error = checkLength(paths.inputFile, longestPath)) return error;
  if (MaybeError error = checkLength(paths.outputPrefix, longestPath)) return error;
  if (MaybeError error = checkLength(paths.linkFile, longestLinkPath)) return error;
  if (inputLayout.hasGroupFile()) return checkLength(paths.groupFile, longestPath);
  return std::nullopt;
}

}  // namespace velmor
