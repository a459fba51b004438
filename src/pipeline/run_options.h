#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_settings.h"
#include "output/rank_map_settings.h"
#include "rank/ranking_settings.h"

namespace velmor {

// The paths of a run: the input, the prefix of the result files, and the link inputs.
struct RunPaths {
  std::string inputFile;
  std::string outputPrefix;
  std::string linkFile;   // none for a raster input
  std::string groupFile;  // only in input layout 1
};

// Every setting of a run, typed: filled once by a front end (the command line, the Python
// module) through the option table (option_table.h), which checks it, and read by the phases.
struct RunOptions {
  RunSettings settings;
  RankingEngine engine = RankingEngine::automatic;
  unsigned threadCount = 0;      // 0: one worker per core
  RankMapSettings rankMap;       // --grid-columns, --cell-size, --origin, --crs, --like; levels with --no-rescale
  bool quiet = false;            // --quiet: no progress display
  std::string reportFile;        // --report: where the run report goes; empty for none
  bool rasterInput = false;      // --raster: the input is a raster, its bands the variables, its pixels the cases
  RunPaths paths;
  std::vector<std::string> commandLine;  // the program and its arguments as given, for the run report
};

// Does the run read or write through GDAL or libgd: a raster input, or a grid with a shape?
bool needsGeoFunctions(const RunOptions& options);

// Rejects a path longer than its limit: 179 characters, 255 for the link file.
MaybeError checkPathLengths(const RunPaths& paths, InputLayout inputLayout);

// Over more than one process only the sorting engine ranks, in a strict direction: the windows
// are one sequential process.
MaybeError checkProcessCount(const RunOptions& options, int processCount);

}  // namespace velmor
