#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_settings.h"

namespace velmor {

// The rank value of every link record. In layouts 0 and 2 record i is case i; in layout 1 the
// group file lists, case by case (groups separated by empty lines), the identifiers of the
// records each case stands for, and an identifier no case lists gets 0. Layout 1 prints the
// number of groups. Takes the rank values by value so that a caller done with them can move
// them in instead of copying.
MaybeError buildRecordRank(InputLayout inputLayout, std::vector<float> caseRank01, const std::string& groupFile,
                           std::ostream& out, std::vector<float>& recordRank);

}  // namespace velmor
