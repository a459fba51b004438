#pragma once

#include <cstdint>
#include <ostream>

#include "core/run_data.h"
#include "rank/ranking_settings.h"
#include "reference/dominance.h"
#include "reference/value_matrices.h"

namespace velmor {

// Peels the cases into dominance levels for orders 1 to 3: each sweep passes the cases without
// a level through three levels of windows of windowSize entries and a final comparison, and
// gives the next level to the survivors that no other survivor dominates. Prints the progress
// display to out, leaves position u of the case vectors (sized to caseCount) as case u with its
// level and rank value, and returns the last level.
int32_t rankByDominance(CaseVectors& cases, const ValueMatrix& valueMatrix, int32_t variableCount,
                        int32_t caseCount, uint32_t windowSize, bool noRescale, Direction direction,
                        std::ostream& out);

// The same run for order 4, comparing values and weighted values together.
int32_t rankByTsd(CaseVectors& cases, const ValueMatrix& valueMatrix, const ValueMatrix& weightedMatrix,
                  int32_t variableCount, int32_t caseCount, uint32_t windowSize, bool noRescale, TsdTest test,
                  std::ostream& out);

// The engine of the settings' order on the prepared matrices (weightedMatrix only for order 4,
// whose strict test is direction 2): rankByTsd or rankByDominance, with the settings' window
// size, rescaling and direction. Its progress display is always the one a file or pipe gets.
int32_t rankByReference(CaseVectors& cases, const ValueMatrix& valueMatrix, const ValueMatrix& weightedMatrix,
                        const RankingSettings& settings, std::ostream& out);

}  // namespace velmor
