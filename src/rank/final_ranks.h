#pragma once

#include <cstdint>

#include "core/run_data.h"

namespace velmor {

// Gives every case without a level the last level, then the rank values: rescaled so that the
// best level present is 1 and the worst 0 (every case 1 when all share one level), or the levels
// themselves when noRescale is set.
void assignFinalRanks(CaseVectors& cases, int32_t lastLevel, bool noRescale);

}  // namespace velmor
