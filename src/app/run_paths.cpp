/*
 * Gives the positional paths their roles by order and checks their number. The input layout
 * decides whether a fourth path, the group file, is needed; a raster run needs two paths and
 * refuses a third.
 */
#include "app/run_paths.h"

namespace velmor {

void printUsage(std::ostream& out) {
  out << "Usage:   velmor.exe InputFile OutputPrefix LinkFile" << std::endl;
  out << "InputFile   - input table with percentiles" << std::endl;
  out << "OutputPrefix- output file prefix" << std::endl;
  out << "LinkFile - file to link the data with the geographical positions" << std::endl;
}

bool hasEnoughPaths(const std::vector<std::string>& paths, InputLayout inputLayout) {
  return paths.size() >= (inputLayout.hasGroupFile() ? 4u : 3u);
}

std::string missingPathHint(const std::vector<std::string>& paths, InputLayout inputLayout) {
  // Exactly three paths means only the group file is absent; in other cases the empty string
  // stands for no hint.
  if (!inputLayout.hasGroupFile() || paths.size() != 3) return {};
  return "--layout 1 takes a GroupFile as the fourth path, the records of each case: "
         "velmor.exe --layout 1 InputFile OutputPrefix LinkFile GroupFile";
}

bool hasEnoughRasterPaths(const std::vector<std::string>& paths) { return paths.size() >= 2; }

MaybeError checkNoLinkFile(const std::vector<std::string>& paths) {
  if (paths.size() <= 2) return std::nullopt;
  return Error{"Option --raster takes no link file: each case lies on its own pixel of the raster (remove " +
               paths[2] + ")"};
}

RunPaths takePaths(const std::vector<std::string>& paths, InputLayout inputLayout) {
  RunPaths run;
  // Each path is taken only if present, so a list that is too short can be passed before its
  // length is checked.
  if (paths.size() > 0) run.inputFile = paths[0];
  if (paths.size() > 1) run.outputPrefix = paths[1];
  if (paths.size() > 2) run.linkFile = paths[2];
  // Without a group file in the layout, a fourth path is left out.
  if (paths.size() > 3 && inputLayout.hasGroupFile()) run.groupFile = paths[3];
  return run;
}

}  // namespace velmor
