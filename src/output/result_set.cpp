#include "output/result_set.h"

#include <cerrno>

#include <unistd.h>

namespace velmor {
namespace {

const ResultFileKind& kindOf(ResultFile file) { return resultFileKinds[static_cast<size_t>(file)]; }

// Removes the side files of the groups whose main file this run writes but that it does not write
// itself. A group is a file without a side file's mark followed by its side files.
MaybeError removeStaleSideFiles(const ResultSet& results) {
  bool mainWritten = false;
  for (size_t k = 0; k < resultFileCount; ++k) {
    const bool written = !results.files[k].temporaryName.empty();
    if (!resultFileKinds[k].describesAnother) {
      mainWritten = written;
      continue;
    }
    if (!mainWritten || written) continue;
    const std::string name = resultFileName(results, static_cast<ResultFile>(k));
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
      return Error{"Unable to remove " + name + ", which an earlier run wrote beside its results"};
    }
  }
  return std::nullopt;
}

}  // namespace

MaybeError lockResultSet(ResultSet& results) { return lockOutputPrefix(results.outputPrefix, results.lock); }

std::string resultFileName(const ResultSet& results, ResultFile file) {
  if (file == ResultFile::report) return results.reportName;
  return results.outputPrefix + std::string(kindOf(file).suffix);
}

MaybeError createResultFile(ResultSet& results, ResultFile file) {
  return createOutputFile(resultFile(results, file), resultFileName(results, file), kindOf(file).createMessage);
}

MaybeError reserveResultFile(ResultSet& results, ResultFile file, std::string_view companionSuffix) {
  return reserveOutputFile(resultFile(results, file), resultFileName(results, file), kindOf(file).createMessage,
                           companionSuffix);
}

std::vector<std::string> resultFileNames(const ResultSet& results) {
  std::vector<std::string> names;
  for (const OutputFile& file : results.files) {
    if (!file.temporaryName.empty()) names.push_back(file.name);
  }
  return names;
}

MaybeError commitResultSet(ResultSet& results) {
  std::array<OutputFile*, resultFileCount> files{};
  for (size_t k = 0; k < resultFileCount; ++k) files[k] = &results.files[k];
  // Everything written, and nothing in the way, before anything of the earlier run goes.
  if (MaybeError error = finishOutputFiles(files)) return error;
  if (MaybeError error = removeStaleSideFiles(results)) {
    for (OutputFile& file : results.files) abandonOutputFile(file);
    return error;
  }
  return renameOutputFiles(files);
}

}  // namespace velmor
