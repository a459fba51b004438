#pragma once

#include <cstdint>
#include <string>

#include "core/run_data.h"
#include "core/run_settings.h"

namespace velmor {

// Gives every case without a level the last level, then the rank values: rescaled so that the
// best level present is 1 and the worst 0 (every case 1 when all share one level), or the levels
// themselves when noRescale is set.
void assignFinalRanks(CaseVectors& cases, int32_t lastLevel, bool noRescale);

// The warning about the unplaced cases that got the last level, which names the strict direction
// that separates them.
std::string unplacedCasesWarning(int64_t unplaced, int32_t lastLevel, Direction direction);

}  // namespace velmor
