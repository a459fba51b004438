#pragma once

// Runs a writer of result files on the result set of an output prefix and, when it succeeds, gives
// the set's files their final names, as a run does at its end.
#include <string>

#include "core/error.h"
#include "output/result_set.h"

namespace velmor::testing {

template <typename Write>
MaybeError writeCommitted(const std::string& outputPrefix, Write write) {
  ResultSet results{.outputPrefix = outputPrefix};
  if (MaybeError error = write(results)) return error;
  return commitResultSet(results);
}

// Creates one file of the set and gives it to write.
template <typename Write>
MaybeError writeCommittedFile(const std::string& outputPrefix, ResultFile file, Write write) {
  return writeCommitted(outputPrefix, [file, &write](ResultSet& results) -> MaybeError {
    if (MaybeError error = createResultFile(results, file)) return error;
    return write(resultFile(results, file));
  });
}

}  // namespace velmor::testing
