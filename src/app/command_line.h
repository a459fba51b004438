#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_settings.h"
#include "output/rank_map_settings.h"
#include "rank/ranking.h"

namespace velmor {

// What the command line asks for: the settings, decoded, and the paths in order.
struct CommandLine {
  RunSettings settings;
  std::vector<std::string> paths;
  std::string directionAsTyped;  // for messages about combinations
  unsigned threadCount = 0;      // 0: one worker per core
  RankingEngine engine = RankingEngine::windows;
  RankMapSettings rankMap;       // --grid-columns, --cell-size, --origin; values are levels with --no-rescale
  bool quiet = false;            // --quiet: no progress lines
  std::string reportFile;        // --report: where the run report goes; empty for none
  bool rasterInput = false;      // --raster: the input is a raster, its bands the variables, its pixels the cases
  bool showHelp = false;
  bool showVersion = false;
};

// Reads the options and paths after the program name and decodes the settings
// (decodeSettings). Options may stand before or among the paths; "--" ends them. Gives the
// first error in the order of the arguments.
MaybeError parseCommandLine(const std::vector<std::string>& arguments, CommandLine& commandLine);

// Checks the combinations that are only known once every option has been read and the
// settings have been decoded.
MaybeError checkOptionCombinations(const CommandLine& commandLine);

// The option list shown by --help.
const char* optionHelpText();

}  // namespace velmor
