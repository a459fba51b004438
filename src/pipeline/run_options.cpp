/*
 * Answers questions about the options and paths of a run without opening a file. The two checks
 * give an empty MaybeError when they find nothing, and otherwise the first problem in a fixed
 * order. needsGeoFunctions tells a caller whether the phases will call through their GeoFunctions
 * pointer.
 */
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

// The three cases match the places where the phases use geo: reading a raster, reading a template
// raster, and writing the maps of a grid with columns.
bool needsGeoFunctions(const RunOptions& options) {
  return options.rasterInput || options.rankMap.gridColumns > 0 || !options.rankMap.likeRaster.empty();
}

MaybeError checkPathLengths(const RunPaths& paths, InputLayout inputLayout) {
  if (MaybeError error = checkLength(paths.inputFile, longestPath)) return error;
  if (MaybeError error = checkLength(paths.outputPrefix, longestPath)) return error;
  if (MaybeError error = checkLength(paths.linkFile, longestLinkPath)) return error;
  // The group path counts only in a layout that has a group file.
  if (inputLayout.hasGroupFile()) return checkLength(paths.groupFile, longestPath);
  return std::nullopt;
}

MaybeError checkProcessCount(const RunOptions& options, int processCount) {
  if (processCount <= 1) return std::nullopt;
  const std::string processes = std::to_string(processCount) + " processes";
  const std::string hint = "the windows rank on one process: run it with mpirun -np 1, or without mpirun";
  if (!options.settings.direction.isStrict()) {
    return Error{"Ranking over " + processes + " needs a strict direction (--direction 2 or 3)", {hint}};
  }
  // Only windows chosen outright is rejected here; automatic passes.
  if (options.engine == RankingEngine::windows) {
    return Error{"Ranking over " + processes + " needs the sorting engine, not --engine windows", {hint}};
  }
  if (options.settings.transform.addsNoise()) {
    return Error{"Ranking over " + processes + " cannot add the noise of --transform " +
                     std::to_string(options.settings.transform.number) + ", which is drawn case after case",
                 {"add noise on one process: run it with mpirun -np 1, or without mpirun"}};
  }
  return std::nullopt;
}

}  // namespace velmor
