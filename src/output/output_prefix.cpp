/*
 * Splits an output prefix at its last slash and judges the two halves. outputPrefixReports looks
 * at the file-name half for dots and asks the file system whether the whole prefix is a folder;
 * the two checks are independent, so one prefix can give both reports. missingFolderHint looks
 * only at the folder half.
 */
#include "output/output_prefix.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace velmor {
namespace {

namespace fs = std::filesystem;

// Where the file-name part of a path begins.
size_t fileNameStart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

bool isFolder(const std::string& path) {
  std::error_code error;
  // The error_code overload reports a failed lookup as false instead of throwing, so an unreadable
  // path counts as no folder.
  return !path.empty() && fs::is_directory(path, error);
}

}  // namespace

std::vector<FindingReport> outputPrefixReports(const std::string& outputPrefix, bool writesRasterHeader) {
  std::vector<FindingReport> reports;
  const size_t nameStart = fileNameStart(outputPrefix);
  if (writesRasterHeader && outputPrefix.find('.', nameStart) != std::string::npos) {
    const std::string grid = outputPrefix + "rank";
    // "rank" adds no dot, so the last dot is the one found in the file name: out/v1.2_ gives the
    // grid out/v1.2_rank and the header name out/v1.hdr.
    const std::string headerLookedFor = grid.substr(0, grid.rfind('.')) + ".hdr";
    std::string withoutDots = outputPrefix;
    // Starts at the file name so that dots in folder names stay and the suggested prefix still
    // leads to the same folder.
    std::replace(withoutDots.begin() + static_cast<std::ptrdiff_t>(nameStart), withoutDots.end(), '.', '_');
    reports.push_back({"Output prefix " + outputPrefix + " holds a dot in its file name",
                       "GDAL looks for the header of " + grid + " as " + headerLookedFor, "", "",
                       {"a prefix without a dot there, such as " + withoutDots + ", keeps the grid readable"}});
  }
  if (!outputPrefix.ends_with('/') && isFolder(outputPrefix)) {
    reports.push_back({"Output prefix " + outputPrefix + " names a folder",
                       "the result files go beside it, as " + outputPrefix + "ranked.txt", "", "",
                       {outputPrefix + "/ puts them into the folder"}});
  }
  return reports;
}

std::string missingFolderHint(const std::string& outputPrefix) {
  const size_t nameStart = fileNameStart(outputPrefix);
  // Without a slash the files go to the current folder, so there is no folder to create.
  if (nameStart == 0) return {};
  const std::string folder = outputPrefix.substr(0, nameStart);
  std::error_code error;
  if (fs::exists(folder, error)) return {};
  return "the folder " + folder + " does not exist: create it first (mkdir -p " + folder + ")";
}

}  // namespace velmor
