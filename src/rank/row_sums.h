#pragma once

#include <vector>

#include "core/run_data.h"

namespace velmor {

// Each row's sum, added in one fixed order in double precision. Rounding is monotone, so a row
// that is at least as large as another on every value never has a smaller sum. The rows are
// split over threadCount workers.
std::vector<double> rowSums(const CaseRows& rows, unsigned threadCount = 1);

}  // namespace velmor
