#pragma once

#include <string>
#include <vector>

#include "app/error.h"
#include "app/run_settings.h"
#include "output/rank_map_settings.h"

namespace velmor {

// The ranking engine: the windowed run, or (strict directions) the non-dominated sort.
enum class Engine { windows, sort };

// What the command line asks for: the settings (before normalisation) and the paths in order.
struct CommandLine {
  RunSettings settings;
  std::vector<std::string> paths;
  std::string directionAsTyped;  // for messages about combinations
  unsigned threadCount = 0;      // 0: one worker per core
  Engine engine = Engine::windows;
  RankMapSettings rankMap;       // --grid-columns, --cell-size, --origin
  bool showHelp = false;
  bool showVersion = false;
};

// Reads the options and paths after the program name. Options may stand before or among the
// paths; "--" ends them. Gives the first error in the order of the arguments.
MaybeError parseCommandLine(const std::vector<std::string>& arguments, CommandLine& commandLine);

// Checks the combinations that are only known once every option has been read and the
// settings have been normalised.
MaybeError checkOptionCombinations(const CommandLine& commandLine);

// The option list shown by --help.
const char* optionHelpText();

}  // namespace velmor
