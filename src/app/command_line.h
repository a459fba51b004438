#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "geo/geo_functions.h"
#include "pipeline/run_options.h"

namespace velmor {

// What the command line asks for: the run's options, the paths in order, and whether to show
// the help or the version instead.
struct CommandLine {
  RunOptions options;
  std::vector<std::string> paths;
  bool showHelp = false;
  bool showVersion = false;
};

// Reads the options and paths after the program name through the option table, decodes the
// settings and checks the options' combinations (finishOptions). Options may stand before or
// among the paths; "--" ends them. Gives the first error in the order of the arguments, then the
// first of the combinations. geo converts a coordinate system (--crs), loaded on first use.
MaybeError parseCommandLine(const std::vector<std::string>& arguments, GeoFunctionsSource geo,
                            CommandLine& commandLine);

}  // namespace velmor
