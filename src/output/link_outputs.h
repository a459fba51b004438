#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/error.h"

namespace velmor {

// Places the rank values on the grid the link file describes (through the group file in layout
// 1) and writes the rank grid and the rank text file. Every check on the link and group files is
// made before either output file is created. Takes the rank values by value: move them in.
MaybeError linkOutputs(int32_t inputLayout, std::vector<float> caseRank01, const std::string& outputPrefix,
                       const std::string& linkFile, const std::string& groupFile, std::ostream& out);

}  // namespace velmor
