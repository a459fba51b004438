#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_settings.h"

namespace velmor {

// The paths of a run, as given on the command line.
struct RunPaths {
  std::string inputFile;
  std::string outputPrefix;
  std::string linkFile;
  std::string groupFile;  // only in input layout 1
};

void printUsage(std::ostream& out);

// True when there are enough paths for the layout (three, four with a group file).
bool hasEnoughPaths(const std::vector<std::string>& paths, InputLayout inputLayout);

// A raster input (--raster) takes two paths, InputFile and OutputPrefix: true when both are there.
bool hasEnoughRasterPaths(const std::vector<std::string>& paths);

// The usage line that follows the complaint about the argument count of a raster run.
inline const char* rasterUsageLine() { return "velmor.exe --raster InputFile OutputPrefix"; }

// A raster places every case on its own pixel: a third path (a link file) is refused, saying so.
MaybeError checkNoLinkFile(const std::vector<std::string>& paths);

// Takes the first paths (the fourth only with a group file); later ones are ignored.
RunPaths takePaths(const std::vector<std::string>& paths, InputLayout inputLayout);

// Rejects a path longer than its limit: 179 characters, 255 for the link file.
MaybeError checkPathLengths(const RunPaths& paths, InputLayout inputLayout);

// The name of the dominance order in the "Ranking data by" line.
const char* orderLabel(Order order);

}  // namespace velmor
