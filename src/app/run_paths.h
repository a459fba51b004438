#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_settings.h"
#include "pipeline/run_options.h"

namespace velmor {

void printUsage(std::ostream& out);

// True when there are enough paths for the layout (three, four with a group file).
bool hasEnoughPaths(const std::vector<std::string>& paths, InputLayout inputLayout);

// What the paths lack, when it is the group file of layout 1: the hint after the complaint about
// the argument count; empty otherwise.
std::string missingPathHint(const std::vector<std::string>& paths, InputLayout inputLayout);

// A raster input (--raster) takes two paths, InputFile and OutputPrefix: true when both are there.
bool hasEnoughRasterPaths(const std::vector<std::string>& paths);

// The usage line that follows the complaint about the argument count of a raster run.
inline const char* rasterUsageLine() { return "velmor.exe --raster InputFile OutputPrefix"; }

// A raster places every case on its own pixel: a third path (a link file) is refused, saying so.
MaybeError checkNoLinkFile(const std::vector<std::string>& paths);

// Takes the first paths (the fourth only with a group file); later ones are ignored.
RunPaths takePaths(const std::vector<std::string>& paths, InputLayout inputLayout);

}  // namespace velmor
