/*
 * Compares the report's path with the run's inputs and then with its possible result files, and
 * gives an error for the first that is the same file.
 */
#include "pipeline/report_path.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/raster_name.h"
#include "output/prefix_lock.h"
#include "output/result_set.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;

// The same file: one file reached by both names, or, where neither exists yet, the same path
// once made absolute and its links resolved.
bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // Recognises links and other spellings of an existing file. Where it cannot compare, as when
  // neither file exists, the resolved paths decide; a path that cannot be resolved counts as
  // different.
  if (fs::equivalent(a, b, error)) return true;
  const fs::path first = fs::weakly_canonical(fs::absolute(a, error), error);
  if (error) return false;
  const fs::path second = fs::weakly_canonical(fs::absolute(b, error), error);
  return !error && first == second;
}

}  // namespace

MaybeError checkReportPath(const RunOptions& options) {
  if (options.reportFile.empty()) return std::nullopt;
  const fs::path report = options.reportFile;
  const RunPaths& paths = options.paths;
  for (const std::string& input : {fileOfRasterName(paths.inputFile), paths.linkFile, paths.groupFile,
                                   fileOfRasterName(options.rankMap.likeRaster)}) {
    // Inputs the run does not use are empty strings and are skipped.
    if (!input.empty() && sameFile(report, input)) {
      return Error{"Run report file " + options.reportFile + " would replace an input of the run: " + input};
    }
  }
  std::vector<std::string> results{paths.outputPrefix + prefixLockSuffix};
  for (const ResultFileKind& kind : resultFileKinds) {
    // Kinds are added whatever the options ask for. One without a suffix is left out, as it would
    // put the bare prefix in the list.
    if (!kind.suffix.empty()) results.push_back(paths.outputPrefix + std::string(kind.suffix));
  }
  for (const std::string& result : results) {
    if (sameFile(report, result)) {
      return Error{"Run report file " + options.reportFile + " would replace a result file of the run: " + result};
    }
  }
  return std::nullopt;
}

}  // namespace velmor
